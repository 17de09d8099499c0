#include "cli/testrun.h"

#include "cli/exitstatus.h"
#include "cli/filerun.h"
#include "cli/preparedfile.h"
#include "cli/runfiles.h"
#include "cli/testreports.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <thread>
#include <variant>

namespace {

// The files of the run, read, each with its setup kept in `setups`; the problem when one cannot
// be sent.
std::variant<std::vector<PreparedFile>, std::string> PrepareFiles(const SendOptions& options,
                                                                  SendSetups& setups) {
    std::variant<std::vector<std::string>, std::string> listed =
        ListRunFiles(options.Inputs.empty() ? std::vector<std::string>{"-"} : options.Inputs);
    if (const std::string* problem = std::get_if<std::string>(&listed)) {
        return *problem;
    }
    std::vector<std::string> paths = std::move(std::get<std::vector<std::string>>(listed));
    if (options.Slice) {
        paths = ShardOf(std::move(paths), *options.Slice);
    }
    std::vector<PreparedFile> files;
    for (const std::string& path : paths) {
        std::variant<PreparedFile, std::string> prepared = PrepareFile(path, options, setups);
        if (const std::string* problem = std::get_if<std::string>(&prepared)) {
            return *problem;
        }
        files.push_back(std::move(std::get<PreparedFile>(prepared)));
    }
    return files;
}

// One file of one run of the set, sent by one of the --jobs threads and written in its turn.
struct FileTurn {
    RunOutput Output{true};
    FileResult Result;
    bool Sent = false;
    bool Done = false;
};

// The file runs of the whole set, the runs one after the other, on one thread.
std::vector<FileResult> SendOneAfterAnother(const std::vector<PreparedFile>& files,
                                            RunShared& shared) {
    std::vector<FileResult> results;
    for (unsigned run = 1; run <= shared.Options.Repeat; ++run) {
        for (const PreparedFile& file : files) {
            if (shared.Stop) {
                return results;
            }
            RunOutput output(false);
            results.push_back(SendFile(file, run, shared, output));
        }
    }
    return results;
}

// The same on --jobs threads: each takes the next file run, and this thread writes their text
// in the order of the file runs as they finish. Once shared.Stop is set, the file runs not
// started yet are left out.
std::vector<FileResult> SendSideBySide(const std::vector<PreparedFile>& files, RunShared& shared) {
    const std::size_t turnCount = files.size() * shared.Options.Repeat;
    std::vector<FileTurn> turns(turnCount);
    std::mutex lock;
    std::condition_variable finished;
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (;;) {
            const std::size_t at = next++;
            if (at >= turnCount) {
                return;
            }
            FileTurn& turn = turns[at];
            if (!shared.Stop) {
                const auto run = static_cast<unsigned>(at / files.size() + 1);
                turn.Result = SendFile(files[at % files.size()], run, shared, turn.Output);
                turn.Sent = true;
            }
            const std::lock_guard guard(lock);
            turn.Done = true;
            finished.notify_all();
        }
    };
    std::vector<FileResult> results;
    std::vector<std::jthread> workers;
    for (unsigned i = 0; i < shared.Options.Jobs && i < turnCount; ++i) {
        workers.emplace_back(work);
    }
    for (FileTurn& turn : turns) {
        std::unique_lock guard(lock);
        finished.wait(guard, [&turn] { return turn.Done; });
        guard.unlock();
        if (!turn.Sent) {
            continue;
        }
        if (!turn.Output.Release()) {
            shared.OutputLost = true;
            shared.Stop = true;
        }
        results.push_back(std::move(turn.Result));
    }
    return results;
}

// Writes `text` to the file at `path`; false with errno set when it cannot.
bool WriteReport(const std::string& path, const std::string& text) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return false;
    }
    const bool written = WriteAll(descriptor, text);
    const int writeError = errno;
    const bool closed = close(descriptor) == 0;
    if (!written) {
        errno = writeError;
    }
    return written && closed;
}

// Writes the reports the options ask for; the problem when one cannot be written.
std::optional<std::string> WriteReports(const SendOptions& options, const RunResult& result) {
    const std::pair<const std::optional<std::string>&, std::string (*)(const RunResult&)>
        reports[] = {{options.JunitReport, JunitReport},
                     {options.JsonReport, JsonReport},
                     {options.HtmlReport, HtmlReport}};
    for (const auto& [path, write] : reports) {
        if (path && !WriteReport(*path, write(result))) {
            return "cannot write report '" + *path + "': " + std::strerror(errno);
        }
    }
    return std::nullopt;
}

} // namespace

int RunFiles(const SendOptions& options, CookieJar& cookies) {
    SendSetups setups(options);
    std::variant<std::vector<PreparedFile>, std::string> prepared = PrepareFiles(options, setups);
    if (const std::string* problem = std::get_if<std::string>(&prepared)) {
        return Fail(ExitUsageError, *problem);
    }
    const std::vector<PreparedFile>& files = std::get<std::vector<PreparedFile>>(prepared);
    RunShared shared(options, cookies,
                     options.Inputs.size() > 1 || NamesAFolder(options.Inputs) ||
                         options.Repeat > 1);
    const RunResult result{options.Jobs > 1 ? SendSideBySide(files, shared)
                                            : SendOneAfterAnother(files, shared),
                           options.Repeat};
    const RunCounts counts = CountResults(result);
    if (shared.SeveralFiles || counts.Passed + counts.Failed > 0) {
        WriteAll(STDERR_FILENO, SummaryText(counts) + "\n");
    }
    if (const std::optional<std::string> problem = WriteReports(options, result)) {
        return Fail(ExitUsageError, *problem);
    }
    if (shared.OutputLost) {
        return Fail(ExitRequestFailed, "cannot write to standard output");
    }
    if (counts.RequestsFailed > 0) {
        return ExitRequestFailed;
    }
    return counts.Failed > 0 ? ExitTestFailed : ExitSuccess;
}
