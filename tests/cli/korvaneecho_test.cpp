// korvane-echo run as a process: its options, the port it reports, and how it ends.

#include "echo/echoclient.h"

#include <cstdio>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using testing::HasSubstr;
using testing::StartsWith;

namespace {

// korvane-echo with its standard output and standard error on one pipe.
class EchoProcess {
public:
    explicit EchoProcess(std::vector<std::string> arguments) {
        int pipeEnds[2] = {-1, -1};
        EXPECT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        arguments.insert(arguments.begin(), KORVANE_ECHO_PATH);
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        Spawned =
            posix_spawn(&Child, KORVANE_ECHO_PATH, &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        Output = fdopen(pipeEnds[0], "r");
        EXPECT_TRUE(Spawned);
    }
    ~EchoProcess() {
        if (Spawned) {
            kill(Child, SIGKILL);
            waitpid(Child, nullptr, 0);
        }
        fclose(Output);
    }
    EchoProcess(const EchoProcess&) = delete;
    EchoProcess& operator=(const EchoProcess&) = delete;

    // The next line of its standard output; empty once it has ended.
    std::string ReadLine() {
        char line[512] = {};
        return std::fgets(line, sizeof line, Output) ? line : "";
    }

    // Sends the signal and waits; the exit status, or -1 when it did not exit by itself.
    int EndWith(int signal) {
        kill(Child, signal);
        return Wait();
    }

    int Wait() {
        int status = 0;
        const bool ended = waitpid(Child, &status, 0) == Child;
        Spawned = false;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t Child = 0;
    bool Spawned = false;
    FILE* Output = nullptr;
};

// The port of a line "korvane-echo listening on http://127.0.0.1:PORT/".
std::uint16_t ListeningPort(const std::string& line) {
    unsigned port = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "korvane-echo listening on http://127.0.0.1:%u/", &port), 1)
        << line;
    return static_cast<std::uint16_t>(port);
}

TEST(KorvaneEchoTest, ServesUntilCtrlCOrSigterm) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        EchoProcess echo({"--port", "0"});
        const std::uint16_t port = ListeningPort(echo.ReadLine());
        EXPECT_THAT(SendWithEngine("GET http://{host}/get", port).Head, StartsWith("HTTP 200\r\n"));
        EXPECT_EQ(echo.EndWith(signal), 0);
        EXPECT_EQ(echo.ReadLine(), "");
    }
}

TEST(KorvaneEchoTest, TakesTheNextPortWhenTheGivenOneIsTaken) {
    EchoService holder;
    const std::uint16_t taken = holder.Start(0);
    EchoProcess echo({"--port", std::to_string(taken)});
    const std::uint16_t port = ListeningPort(echo.ReadLine());
    EXPECT_GT(port, taken);
    EXPECT_THAT(SendWithEngine("GET http://{host}/json", port).Head, StartsWith("HTTP 200\r\n"));
    EXPECT_EQ(echo.EndWith(SIGTERM), 0);
}

TEST(KorvaneEchoTest, HelpVersionAndUsageErrors) {
    const struct {
        std::vector<std::string> Arguments;
        std::string FirstLine;
        int ExitStatus;
    } cases[] = {
        {{"--help"}, "Usage: korvane-echo [--port N]\n", 0},
        {{"--version"}, "korvane-echo " KORVANE_FILE_VERSION "\n", 0},
        {{"--port", "65536"}, "korvane-echo: not a port number: '65536'\n", 2},
        {{"--port", "80a"}, "korvane-echo: not a port number: '80a'\n", 2},
        {{"--port"}, "korvane-echo: --port needs a port number\n", 2},
        {{"--verbose"}, "korvane-echo: unknown argument: '--verbose'\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.front());
        EchoProcess echo(c.Arguments);
        EXPECT_EQ(echo.ReadLine(), c.FirstLine);
        EXPECT_EQ(echo.Wait(), c.ExitStatus);
    }
}

} // namespace
