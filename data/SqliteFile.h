#pragma once
// What the measurement store and the publish marks share of SQLite: statements that finalise themselves,
// one sentence for each way a call fails, and opening the history file that the store has made.

#include "DataStatus.h"

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace SqliteFile {

// Finalises on every return path.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int PrepareCode() const { return m_code; }
    sqlite3_stmt* Get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_code;
};

std::string ColumnText(sqlite3_stmt* statement, int column);

std::string FolderOf(const std::string& path);
// Why the file cannot be written ("the file is read-only", "its folder lies on a read-only file
// system"), or empty when nothing says so.
std::string ReadOnlyReason(const std::string& path);

// The failure of an SQLite call on the file, as `prefix` followed by what went wrong ("another program is
// writing to it", "the disk is full", ...). `db` may be null (a failed open).
DataStatus Failure(sqlite3* db, const std::string& path, const std::string& prefix, int code);

// Opens a file that exists already for reading and writing, with extended result codes and the busy
// timeout; never creates one. On failure `db` is null and the failure reads `prefix` and why.
DataStatus OpenExisting(const std::string& path, int flags, int busyTimeoutMs, const std::string& prefix,
                        sqlite3*& db);

} // namespace SqliteFile
