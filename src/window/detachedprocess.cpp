#include "window/detachedprocess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void ReportAndExit(int reportPipe, int error) {
    while (write(reportPipe, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

[[noreturn]] void RunDetached(int reportPipe, const char* program, const char* workingFolder) {
    // A grandchild in a session of its own: nobody has to collect it when it ends, and
    // the window's terminal signals do not reach it.
    setsid();
    const pid_t grandchild = fork();
    if (grandchild < 0) {
        ReportAndExit(reportPipe, errno);
    }
    if (grandchild > 0) {
        _exit(0);
    }
    if (chdir(workingFolder) != 0) {
        ReportAndExit(reportPipe, errno);
    }
    char* const arguments[] = {const_cast<char*>(program), nullptr};
    execve(program, arguments, environ);
    // The pipe closes on a successful exec; reaching this line means the exec failed.
    ReportAndExit(reportPipe, errno);
}

} // namespace

int StartDetachedProcess(const std::string& program, const std::string& workingFolder) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return errno;
    }
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return error;
    }
    if (child == 0) {
        close(report[0]);
        RunDetached(report[1], program.c_str(), workingFolder.c_str());
    }
    close(report[1]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t received = 0;
    while ((received = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    return received == static_cast<ssize_t>(sizeof error) ? error : 0;
}
