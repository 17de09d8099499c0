#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement, finalized with the object. Bound text is not copied: it must stay
// alive until the statement has been stepped. Failures throw Failure with SQLite's words.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1, as in the SQL text's "?1".
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& BindBlob(int index, std::string_view bytes);

    // Steps once: true when a row is ready, false when the statement is done.
    bool Step();
    // Steps to the end, for statements that give no rows.
    void Run();
    // Makes the statement ready to run again with new values.
    void Reset();

    // Columns count from 0. Bytes gives a text or blob column's bytes exactly.
    std::int64_t Int(int column) const;
    std::string Bytes(int column) const;

private:
    void Check(int code) const;

    sqlite3* Db = nullptr;
    sqlite3_stmt* Statement = nullptr;
};
