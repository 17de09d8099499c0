#include "format/hugepages.h"
#include "format/responseformat.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// The body is read into huge pages, as a client holding a large response body can do:
// in 4 KB pages, faulting in a fresh 100 MB buffer costs a good part of a second on
// some virtual machines, more than the formatting itself.
std::optional<std::string> ReadBody(const char* path) {
    std::string body;
    body.reserve(std::filesystem::file_size(path));
    AdviseHugePages(body.data(), body.capacity());
    body.resize(std::filesystem::file_size(path));
    std::ifstream file(path, std::ios::binary);
    if (!file.read(body.data(), static_cast<std::streamsize>(body.size()))) {
        return std::nullopt;
    }
    return body;
}

} // namespace

// Formats a file the way the worker formats a response body and writes the result to
// standard output; the time spent formatting alone goes to standard error.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    const std::optional<std::string> body = ReadBody(argv[1]);
    if (!body) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string formatted = FormatResponseBody(*body);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "format_seconds %.6f\n", elapsed.count());
    return std::fwrite(formatted.data(), 1, formatted.size(), stdout) == formatted.size() ? 0 : 1;
}
