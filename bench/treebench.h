#pragma once

// Shared by the benchmarks that compare reading a project tree with the find command.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

// Lists the folder with find, output thrown away, and waits for it to end.
inline void RunFind(const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* arguments[] = {"find", folder.c_str(), nullptr};
    pid_t pid = 0;
    int error =
        posix_spawnp(&pid, "find", &actions, nullptr, const_cast<char**>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0 || waitpid(pid, &status, 0) != pid || status != 0) {
        std::fprintf(stderr, "find failed\n");
        std::exit(1);
    }
}

// The project folder named on the command line after the benchmark's own options.
inline std::string ProjectArgument(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [benchmark options] <project folder>\n", argv[0]);
        std::exit(2);
    }
    return argv[1];
}

inline void BM_Find(benchmark::State& state, const std::string* folder) {
    for (auto _ : state) {
        RunFind(*folder);
    }
}
