#pragma once

#include "history/historyentry.h"
#include "history/historyfilter.h"
#include "history/sqliteconnection.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// How much the history keeps.
struct HistoryLimits {
    // A longer body is kept as its first and last MaxBody / 2 bytes.
    std::size_t MaxBody = 10 * 1024 * 1024;
    // When the entries take more than this, the oldest go until they take less; the entry just
    // added always stays.
    std::int64_t MaxDatabaseBytes = 512 * 1024 * 1024;
};

// The request history: every answer the window got, kept in an SQLite database so that it
// can be looked at and sent again later. One thread may add entries while another lists and
// loads them: writing and reading go through connections of their own, and the database's
// write-ahead log lets a reader go on while a write is under way. Nothing here throws: a
// failure comes back as a one-line text for the user.
class HistoryStore {
public:
    // How long a call waits for a lock another process holds on the database.
    static constexpr int BusyMillis = 250;

    // Opens the database, creating it and its folder when needed; or, for a file that cannot
    // be opened or locked, is not a database or is damaged, the text "History is off: FILE:
    // REASON".
    static std::variant<std::unique_ptr<HistoryStore>, std::string>
    Open(const std::filesystem::path& path, HistoryLimits limits = {});

    // Adds the entry in one transaction and returns its id, or the text saying why it was not
    // saved. Bodies longer than HistoryLimits::MaxBody keep only their ends.
    std::variant<std::int64_t, std::string> Add(HistoryEntry entry);
    // The filter's entries, newest first, or the text saying why they cannot be read.
    std::variant<std::vector<HistorySummary>, std::string> List(const HistoryFilter& filter) const;
    // The whole entry; none when it is gone or cannot be read.
    std::optional<HistoryEntry> Load(std::int64_t id) const;

    // These return the text saying why nothing changed, or an empty text.
    std::string Delete(std::int64_t id);
    // Deletes the entries of a project folder; of every folder when it is empty.
    std::string DeleteAll(const std::string& projectFolder);
    // The entries of a renamed file follow it, or those of every file below a renamed folder.
    std::string MoveFile(const std::string& from, const std::string& to);

private:
    HistoryStore(SqliteConnection writer, SqliteConnection reader, HistoryLimits limits);

    std::int64_t Insert(const HistoryEntry& entry);
    void DropOldest(std::int64_t keptId);

    HistoryLimits Bounds;
    std::mutex WriterMutex;
    SqliteConnection Writer;
    mutable std::mutex ReaderMutex;
    mutable SqliteConnection Reader;
};
