#include "jsonbenchdata.h"

#include <cstdio>
#include <cstdlib>

// Writes the benchmark JSON of the given size in MB to standard output.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <megabytes>\n", argv[0]);
        return 2;
    }
    const std::string json = MakeBenchJson(std::strtoull(argv[1], nullptr, 10) << 20);
    return std::fwrite(json.data(), 1, json.size(), stdout) == json.size() ? 0 : 1;
}
