#include "history/historyschema.h"

#include "text/failure.h"

#include <string>

namespace {

// The version kept in the database's user_version; a later version of the program migrates
// older databases up from what it finds there.
constexpr std::int64_t SchemaVersion = 1;

// The summaries the list reads lie in entries, apart from the large texts and bodies in
// exchanges, so that listing reads few pages. stored_bytes is what an entry takes, summed up
// in totals by triggers so that the size bound needs no scan.
constexpr const char* CreateTables = R"(
CREATE TABLE entries(
  id INTEGER PRIMARY KEY,
  sent_at INTEGER NOT NULL,
  project_folder TEXT NOT NULL,
  file TEXT NOT NULL,
  method TEXT NOT NULL,
  url TEXT NOT NULL,
  status_code INTEGER NOT NULL,
  status_text TEXT NOT NULL,
  outcome TEXT NOT NULL,
  total_micros INTEGER NOT NULL,
  body_bytes INTEGER NOT NULL,
  stored_bytes INTEGER NOT NULL,
  request_text TEXT NOT NULL);
CREATE TABLE exchanges(
  id INTEGER PRIMARY KEY,
  sent_request TEXT NOT NULL,
  result_head TEXT NOT NULL,
  body BLOB NOT NULL,
  kept_body_start INTEGER NOT NULL,
  body_cut INTEGER NOT NULL);
CREATE INDEX entries_by_time ON entries(sent_at);
CREATE INDEX entries_by_project ON entries(project_folder, sent_at);
CREATE INDEX entries_by_file ON entries(file);
CREATE TABLE totals(stored_bytes INTEGER NOT NULL);
INSERT INTO totals VALUES(0);
CREATE TRIGGER entry_added AFTER INSERT ON entries BEGIN
  UPDATE totals SET stored_bytes = stored_bytes + new.stored_bytes;
END;
CREATE TRIGGER entry_removed AFTER DELETE ON entries BEGIN
  DELETE FROM exchanges WHERE id = old.id;
  UPDATE totals SET stored_bytes = stored_bytes - old.stored_bytes;
END;
)";

std::string FirstRowText(SqliteConnection& db, const char* sql) {
    SqliteStatement statement = db.Prepare(sql);
    return statement.Step() ? statement.Bytes(0) : std::string();
}

std::int64_t UserVersion(SqliteConnection& db) {
    SqliteStatement statement = db.Prepare("PRAGMA user_version");
    return statement.Step() ? statement.Int(0) : 0;
}

} // namespace

void PrepareHistoryDatabase(SqliteConnection& db) {
    // Takes effect in a new file only: pages freed by deletions can then be given back.
    db.Execute("PRAGMA auto_vacuum = INCREMENTAL");
    if (FirstRowText(db, "PRAGMA journal_mode = WAL") != "wal") {
        throw Failure("the write-ahead log cannot be used");
    }
    // In the write-ahead log a commit survives the program's crash without a sync each time;
    // the log is cut back after large bodies went through it.
    db.Execute("PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = 67108864");
    const std::string check = FirstRowText(db, "PRAGMA quick_check(1)");
    if (check != "ok") {
        throw Failure(std::string("damaged (").append(check).append(")"));
    }
    // Two programs may open a new file at once: the one that gets the write lock first
    // creates the tables.
    db.InTransaction([&db] {
        const std::int64_t version = UserVersion(db);
        if (version > SchemaVersion) {
            throw Failure(std::string("written by a newer version of Korvane (")
                              .append(std::to_string(version))
                              .append(")"));
        }
        if (version == 0) {
            db.Execute(CreateTables);
            db.Execute(std::string("PRAGMA user_version = ").append(std::to_string(SchemaVersion)));
        }
    });
}
