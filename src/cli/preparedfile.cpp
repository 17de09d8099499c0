#include "cli/preparedfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The whole file or standard input as raw bytes; false with errno set when it cannot be read.
bool ReadAll(const std::string& input, std::string& bytes) {
    const int descriptor = input == "-" ? STDIN_FILENO : open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    constexpr std::size_t InputBlock = std::size_t{64} << 10;
    ssize_t received = 0;
    do {
        const std::size_t kept = bytes.size();
        bytes.resize(kept + InputBlock);
        received = read(descriptor, bytes.data() + kept, InputBlock);
        bytes.resize(kept + (received > 0 ? static_cast<std::size_t>(received) : 0));
    } while (received > 0 || (received < 0 && errno == EINTR));
    const int readError = errno;
    if (descriptor != STDIN_FILENO) {
        close(descriptor);
    }
    errno = readError;
    return received == 0;
}

// The requests of a .http file to send: all of them, or the one --name names.
std::variant<std::vector<std::size_t>, std::string>
ChooseRequests(const HttpFile& file, const std::string& path, const SendOptions& options) {
    if (file.Requests.empty()) {
        return "'" + path + "' holds no request";
    }
    if (options.RequestName) {
        const std::optional<std::size_t> named = FindRequest(file, *options.RequestName);
        if (!named) {
            return "no request is named '" + *options.RequestName + "' in '" + path + "'";
        }
        return std::vector<std::size_t>{*named};
    }
    std::vector<std::size_t> chosen;
    for (std::size_t index = 0; index < file.Requests.size(); ++index) {
        chosen.push_back(index);
    }
    return chosen;
}

} // namespace

std::variant<PreparedFile, std::string>
PrepareFile(const std::string& path, const SendOptions& options, SendSetups& setups) {
    PreparedFile file{path, {}, std::nullopt, {}, {}, nullptr};
    if (!ReadAll(path, file.Text)) {
        const std::string name = path == "-" ? "standard input" : "'" + path + "'";
        return "cannot read " + name + ": " + std::strerror(errno);
    }
    std::error_code error;
    file.Folder = path == "-" ? fs::current_path(error) : fs::absolute(path, error).parent_path();
    std::variant<const SendSetup*, std::string> setup = setups.For(file.Folder);
    if (const std::string* problem = std::get_if<std::string>(&setup)) {
        return *problem;
    }
    file.Setup = std::get<const SendSetup*>(setup);
    if (!ReadsAsHttpFile(path, file.Text)) {
        if (options.RequestName) {
            return std::string("--name needs a .http file (try --help)");
        }
        return file;
    }
    file.Requests = ParseHttpFile(file.Text);
    std::variant<std::vector<std::size_t>, std::string> chosen =
        ChooseRequests(*file.Requests, path, options);
    if (const std::string* problem = std::get_if<std::string>(&chosen)) {
        return *problem;
    }
    file.Chosen = std::move(std::get<std::vector<std::size_t>>(chosen));
    return file;
}
