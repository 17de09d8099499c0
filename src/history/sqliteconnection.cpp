#include "history/sqliteconnection.h"

#include "text/failure.h"

#include <sqlite3.h>
#include <utility>

SqliteConnection::SqliteConnection(const std::string& path, int busyMillis) {
    // Each connection is kept to one thread at a time by its owner, so SQLite's own locking
    // of the connection is not needed.
    const int code =
        sqlite3_open_v2(path.c_str(), &Db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const std::string reason = Db != nullptr ? sqlite3_errmsg(Db) : sqlite3_errstr(code);
        sqlite3_close_v2(Db);
        Db = nullptr;
        throw Failure(reason);
    }
    sqlite3_busy_timeout(Db, busyMillis);
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close_v2(Db);
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : Db(std::exchange(other.Db, nullptr)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
    std::swap(Db, other.Db);
    return *this;
}

void SqliteConnection::Execute(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(Db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string reason = message != nullptr ? message : sqlite3_errmsg(Db);
        sqlite3_free(message);
        throw Failure(reason);
    }
}

SqliteStatement SqliteConnection::Prepare(std::string_view sql) {
    return SqliteStatement(Db, sql);
}

void SqliteConnection::InTransaction(const std::function<void()>& work) {
    Execute("BEGIN IMMEDIATE");
    try {
        work();
        Execute("COMMIT");
    } catch (...) {
        // A failed COMMIT may already have ended the transaction.
        if (sqlite3_get_autocommit(Db) == 0) {
            sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

std::int64_t SqliteConnection::LastInsertId() const {
    return sqlite3_last_insert_rowid(Db);
}
