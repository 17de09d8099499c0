// A writer killed in the middle of adding an entry leaves a database that opens, passes
// SQLite's integrity check and holds only whole entries.
#include "history/historystore.h"

#include "support/tempfolder.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Starts the writer on the database with its standard output on a pipe; returns its process
// id and the pipe's reading end.
std::pair<pid_t, FILE*> StartWriter(const std::string& database) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {0, nullptr};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string program = KORVANE_HISTORY_WRITER_PATH;
    std::string argument = database;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return {0, nullptr};
    }
    return {child, ::fdopen(fds[0], "r")};
}

TEST(HistoryCrash, KilledWriterLeavesWholeEntries) {
    TempFolder temp;
    const std::string database = (temp.Path() / "history.db").string();
    const auto [writer, output] = StartWriter(database);
    ASSERT_NE(output, nullptr);
    // The writer reports each commit; the kill comes while it writes the next entry.
    int commits = 0;
    char line[128];
    while (commits < 4 && std::fgets(line, sizeof line, output) != nullptr) {
        EXPECT_EQ(std::string(line).rfind("committed ", 0), 0u) << line;
        ++commits;
    }
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    std::fclose(output);
    ASSERT_EQ(commits, 4) << "the writer stopped before four commits";
    EXPECT_TRUE(WIFSIGNALED(status));

    {
        SqliteConnection check(database, 0);
        SqliteStatement integrity = check.Prepare("PRAGMA integrity_check");
        ASSERT_TRUE(integrity.Step());
        EXPECT_EQ(integrity.Bytes(0), "ok");
    }
    auto opened = HistoryStore::Open(database);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<HistoryStore>>(opened))
        << std::get<std::string>(opened);
    const HistoryStore& store = *std::get<std::unique_ptr<HistoryStore>>(opened);
    const auto listed = store.List({});
    ASSERT_TRUE(std::holds_alternative<std::vector<HistorySummary>>(listed));
    const auto& summaries = std::get<std::vector<HistorySummary>>(listed);
    EXPECT_GE(summaries.size(), 4u);
    for (const HistorySummary& summary : summaries) {
        const std::optional<HistoryEntry> entry = store.Load(summary.Id);
        ASSERT_TRUE(entry) << summary.Id;
        EXPECT_EQ(entry->Body.size(), summary.BodyBytes) << summary.Id;
        EXPECT_EQ(entry->Body.find_first_not_of(entry->Body.front()), std::string::npos)
            << summary.Id;
    }
}

} // namespace
