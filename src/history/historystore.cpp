#include "history/historystore.h"

#include "history/historyquery.h"
#include "history/historyschema.h"
#include "text/failure.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace fs = std::filesystem;

namespace {

// What a row takes besides its texts, roughly, for the size bound.
constexpr std::int64_t RowOverhead = 128;

// SQLite's messages may run over several lines (a quick check's findings); the user reads one.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::int64_t StoredBytes(const HistoryEntry& entry) {
    const std::size_t texts = entry.ProjectFolder.size() + entry.File.size() + entry.Method.size() +
                              entry.Url.size() + entry.RequestText.size() +
                              entry.SentRequest.size() + entry.StatusText.size() +
                              entry.Outcome.size() + entry.ResultHead.size() + entry.Body.size();
    return static_cast<std::int64_t>(texts) + RowOverhead;
}

// The path without a trailing slash, so that "/p/users/" names the folder "/p/users".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

HistoryStore::HistoryStore(SqliteConnection writer, SqliteConnection reader, HistoryLimits limits)
    : Bounds(limits), Writer(std::move(writer)), Reader(std::move(reader)) {}

std::variant<std::unique_ptr<HistoryStore>, std::string> HistoryStore::Open(const fs::path& path,
                                                                            HistoryLimits limits) {
    try {
        if (path.has_parent_path()) {
            std::error_code error;
            fs::create_directories(path.parent_path(), error);
            if (error) {
                throw Failure(error.message());
            }
        }
        SqliteConnection writer(path.string(), BusyMillis);
        PrepareHistoryDatabase(writer);
        SqliteConnection reader(path.string(), BusyMillis);
        return std::unique_ptr<HistoryStore>(
            new HistoryStore(std::move(writer), std::move(reader), limits));
    } catch (const std::exception& failure) {
        return OneLine(std::string("History is off: ")
                           .append(path.string())
                           .append(": ")
                           .append(failure.what()));
    }
}

std::variant<std::int64_t, std::string> HistoryStore::Add(HistoryEntry entry) {
    try {
        KeepBodyEnds(entry, Bounds.MaxBody);
        const std::lock_guard lock(WriterMutex);
        std::int64_t id = 0;
        Writer.InTransaction([&] {
            id = Insert(entry);
            DropOldest(id);
        });
        return id;
    } catch (const std::exception& failure) {
        return OneLine(std::string("History entry not saved: ").append(failure.what()));
    }
}

std::variant<std::vector<HistorySummary>, std::string>
HistoryStore::List(const HistoryFilter& filter) const {
    try {
        const HistoryQuery query = QueryFor(filter);
        const std::lock_guard lock(ReaderMutex);
        SqliteStatement statement = Reader.Prepare(
            std::string("SELECT id, sent_at, file, method, url, status_code, status_text, outcome, "
                        "total_micros, body_bytes FROM entries ")
                .append(query.Where)
                .append(" ORDER BY sent_at DESC, id DESC LIMIT ?"));
        const int limitIndex = query.BindTo(statement);
        statement.Bind(limitIndex, static_cast<std::int64_t>(std::min<std::size_t>(
                                       filter.Limit, std::numeric_limits<std::int64_t>::max())));
        std::vector<HistorySummary> summaries;
        while (statement.Step()) {
            summaries.push_back(
                {statement.Int(0), statement.Int(1), statement.Bytes(2), statement.Bytes(3),
                 statement.Bytes(4), static_cast<int>(statement.Int(5)), statement.Bytes(6),
                 statement.Bytes(7), statement.Int(8), static_cast<std::size_t>(statement.Int(9))});
        }
        return summaries;
    } catch (const std::exception& failure) {
        return OneLine(std::string("History not read: ").append(failure.what()));
    }
}

std::optional<HistoryEntry> HistoryStore::Load(std::int64_t id) const {
    try {
        const std::lock_guard lock(ReaderMutex);
        SqliteStatement statement = Reader.Prepare(
            "SELECT sent_at, project_folder, file, method, url, request_text, sent_request, "
            "status_code, status_text, outcome, total_micros, result_head, body, body_bytes, "
            "kept_body_start, body_cut FROM entries JOIN exchanges USING (id) WHERE id = ?");
        statement.Bind(1, id);
        if (!statement.Step()) {
            return std::nullopt;
        }
        HistoryEntry entry;
        entry.Id = id;
        entry.SentAt = statement.Int(0);
        entry.ProjectFolder = statement.Bytes(1);
        entry.File = statement.Bytes(2);
        entry.Method = statement.Bytes(3);
        entry.Url = statement.Bytes(4);
        entry.RequestText = statement.Bytes(5);
        entry.SentRequest = statement.Bytes(6);
        entry.StatusCode = static_cast<int>(statement.Int(7));
        entry.StatusText = statement.Bytes(8);
        entry.Outcome = statement.Bytes(9);
        entry.TotalMicros = statement.Int(10);
        entry.ResultHead = statement.Bytes(11);
        entry.Body = statement.Bytes(12);
        entry.BodyBytes = static_cast<std::size_t>(statement.Int(13));
        entry.KeptBodyStart = static_cast<std::size_t>(statement.Int(14));
        entry.BodyCut = statement.Int(15) != 0;
        return entry;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string HistoryStore::Delete(std::int64_t id) {
    try {
        const std::lock_guard lock(WriterMutex);
        Writer.InTransaction(
            [&] { Writer.Prepare("DELETE FROM entries WHERE id = ?").Bind(1, id).Run(); });
        return {};
    } catch (const std::exception& failure) {
        return OneLine(std::string("History not changed: ").append(failure.what()));
    }
}

std::string HistoryStore::DeleteAll(const std::string& projectFolder) {
    try {
        const std::lock_guard lock(WriterMutex);
        Writer.InTransaction([&] {
            if (projectFolder.empty()) {
                Writer.Execute("DELETE FROM entries");
            } else {
                Writer.Prepare("DELETE FROM entries WHERE project_folder = ?")
                    .Bind(1, projectFolder)
                    .Run();
            }
        });
        // Gives the freed pages back to the file system.
        Writer.Execute("PRAGMA incremental_vacuum");
        return {};
    } catch (const std::exception& failure) {
        return OneLine(std::string("History not changed: ").append(failure.what()));
    }
}

std::string HistoryStore::MoveFile(const std::string& from, const std::string& to) {
    try {
        const std::string oldPath = WithoutTrailingSlash(from);
        const std::string newPath = WithoutTrailingSlash(to);
        // The paths below the folder sort between "folder/" and "folder0", '0' following '/'.
        const std::string below = oldPath + "/";
        const std::string beyond = oldPath + "0";
        const std::lock_guard lock(WriterMutex);
        Writer.InTransaction([&] {
            SqliteStatement moved = Writer.Prepare(
                "SELECT id, file FROM entries WHERE file = ? OR (file >= ? AND file < ?)");
            moved.Bind(1, oldPath).Bind(2, below).Bind(3, beyond);
            std::vector<std::pair<std::int64_t, std::string>> files;
            while (moved.Step()) {
                files.emplace_back(moved.Int(0), newPath + moved.Bytes(1).substr(oldPath.size()));
            }
            SqliteStatement update = Writer.Prepare("UPDATE entries SET file = ? WHERE id = ?");
            for (const auto& [id, file] : files) {
                update.Bind(1, file).Bind(2, id).Run();
                update.Reset();
            }
        });
        return {};
    } catch (const std::exception& failure) {
        return OneLine(std::string("History not changed: ").append(failure.what()));
    }
}

std::int64_t HistoryStore::Insert(const HistoryEntry& entry) {
    SqliteStatement summary = Writer.Prepare(
        "INSERT INTO entries(sent_at, project_folder, file, method, url, status_code, "
        "status_text, outcome, total_micros, body_bytes, stored_bytes, request_text) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    summary.Bind(1, entry.SentAt)
        .Bind(2, entry.ProjectFolder)
        .Bind(3, entry.File)
        .Bind(4, entry.Method)
        .Bind(5, entry.Url)
        .Bind(6, std::int64_t{entry.StatusCode})
        .Bind(7, entry.StatusText)
        .Bind(8, entry.Outcome)
        .Bind(9, entry.TotalMicros)
        .Bind(10, static_cast<std::int64_t>(entry.BodyBytes))
        .Bind(11, StoredBytes(entry))
        .Bind(12, entry.RequestText)
        .Run();
    const std::int64_t id = Writer.LastInsertId();
    Writer
        .Prepare("INSERT INTO exchanges(id, sent_request, result_head, body, kept_body_start, "
                 "body_cut) VALUES(?, ?, ?, ?, ?, ?)")
        .Bind(1, id)
        .Bind(2, entry.SentRequest)
        .Bind(3, entry.ResultHead)
        .BindBlob(4, entry.Body)
        .Bind(5, static_cast<std::int64_t>(entry.KeptBodyStart))
        .Bind(6, std::int64_t{entry.BodyCut})
        .Run();
    return id;
}

void HistoryStore::DropOldest(std::int64_t keptId) {
    SqliteStatement totals = Writer.Prepare("SELECT stored_bytes FROM totals");
    std::int64_t total = totals.Step() ? totals.Int(0) : 0;
    if (total <= Bounds.MaxDatabaseBytes) {
        return;
    }
    SqliteStatement oldest =
        Writer.Prepare("SELECT id, stored_bytes FROM entries WHERE id != ? ORDER BY sent_at, id");
    oldest.Bind(1, keptId);
    std::vector<std::int64_t> dropped;
    while (total > Bounds.MaxDatabaseBytes && oldest.Step()) {
        dropped.push_back(oldest.Int(0));
        total -= oldest.Int(1);
    }
    oldest.Reset();
    SqliteStatement drop = Writer.Prepare("DELETE FROM entries WHERE id = ?");
    for (const std::int64_t id : dropped) {
        drop.Bind(1, id).Run();
        drop.Reset();
    }
}
