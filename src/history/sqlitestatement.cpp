#include "history/sqlitestatement.h"

#include "text/failure.h"

#include <sqlite3.h>

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : Db(db) {
    Check(sqlite3_prepare_v2(Db, sql.data(), static_cast<int>(sql.size()), &Statement, nullptr));
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(Statement);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : Db(other.Db), Statement(other.Statement) {
    other.Statement = nullptr;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(Statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    Check(sqlite3_bind_text64(Statement, index, text.data(), text.size(), SQLITE_STATIC,
                              SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::string_view bytes) {
    // An empty view may have no data pointer, which SQLite would store as NULL.
    Check(sqlite3_bind_blob64(Statement, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                              SQLITE_STATIC));
    return *this;
}

bool SqliteStatement::Step() {
    const int code = sqlite3_step(Statement);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code != SQLITE_DONE) {
        Check(code);
    }
    return false;
}

void SqliteStatement::Run() {
    while (Step()) {
    }
}

void SqliteStatement::Reset() {
    sqlite3_reset(Statement);
    sqlite3_clear_bindings(Statement);
}

std::int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(Statement, column);
}

std::string SqliteStatement::Bytes(int column) const {
    // The blob form of a text column is its bytes as stored, without conversion.
    const void* bytes = sqlite3_column_blob(Statement, column);
    const int size = sqlite3_column_bytes(Statement, column);
    return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), size);
}

void SqliteStatement::Check(int code) const {
    if (code != SQLITE_OK) {
        throw Failure(sqlite3_errmsg(Db));
    }
}
