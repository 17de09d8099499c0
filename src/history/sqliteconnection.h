#pragma once

#include "history/sqlitestatement.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;

// One connection to an SQLite database file, closed with the object. A connection is used by
// one thread at a time. Its calls throw Failure with SQLite's own words ("database is locked").
class SqliteConnection {
public:
    // Opens the file, creating it when it does not exist; a lock held by another connection
    // is waited for at most busyMillis.
    SqliteConnection(const std::string& path, int busyMillis);
    ~SqliteConnection();
    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs one or more statements that give no rows the caller needs.
    void Execute(const std::string& sql);
    SqliteStatement Prepare(std::string_view sql);
    // Runs work in a transaction that takes the write lock before it starts, so that waiting
    // for another writer is bounded by the busy timeout; rolls back when work throws.
    void InTransaction(const std::function<void()>& work);
    std::int64_t LastInsertId() const;

private:
    sqlite3* Db = nullptr;
};
