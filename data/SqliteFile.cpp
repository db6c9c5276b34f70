/*
 * Wraps the SQLite calls that can fail before or around a statement: opening, preparing, reading
 * text and explaining an error. OpenExisting hands its caller a configured connection, or closes
 * the handle after Failure has read the reason from it. Failure maps a result code to a DataError
 * and a sentence, and asks ReadOnlyReason about the file system where SQLite's code alone is too
 * vague.
 */
#include "SqliteFile.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace SqliteFile {

// A failed prepare leaves the statement null and its code in PrepareCode, which callers have to
// check; finalising null does nothing.
Statement::Statement(sqlite3* db, const char* sql) {
    m_code = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
}

Statement::~Statement() {
    sqlite3_finalize(m_statement);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    // SQLite owns this buffer and may free it at the next step or finalise, hence the copy. An SQL
    // NULL becomes an empty string.
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/a.db" lies in "/", where cutting at the slash would give an empty path; "data/a.db" gives
    // "data".
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

// errno of a write access check (EROFS also for root), 0 when writable.
int WriteAccessError(const std::string& path) {
    return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

} // namespace

// The file is asked first, then its folder, because SQLite must create its journal beside the
// database: a writable file in a read-only folder still cannot be changed. Other errors, such as a
// missing file, give no reason of their own.
std::string ReadOnlyReason(const std::string& path) {
    const int fileError = WriteAccessError(path);
    if (fileError == EROFS) {
        return "it lies on a read-only file system";
    }
    if (fileError == EACCES) {
        return "the file is read-only";
    }
    const int folderError = WriteAccessError(FolderOf(path));
    if (folderError == EROFS) {
        return "its folder lies on a read-only file system";
    }
    if (folderError == EACCES) {
        return "its folder " + FolderOf(path) + " is read-only";
    }
    return {};
}

DataStatus Failure(sqlite3* db, const std::string& path, const std::string& prefix, int code) {
    // Both are read before anything else uses the connection, as a later call on it could replace
    // them.
    const int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
    const std::string detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // Extended codes keep the primary code in the low byte: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xFF is 10, SQLITE_IOERR.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DataStatus::Fail(DataError::Locked, prefix + "another program is writing to it");
    case SQLITE_FULL:
        return DataStatus::Fail(DataError::DiskFull, prefix + "the disk is full");
    case SQLITE_NOTADB:
        return DataStatus::Fail(DataError::NotDatabase, prefix + "it is not an SQLite database");
    case SQLITE_CORRUPT:
        return DataStatus::Fail(DataError::Io, prefix + "the database is damaged (" + detail + ")");
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_IOERR: {
        // A full disk or quota can also surface as a general I/O error, so the system's error
        // number is checked before the access rights.
        if (systemError == ENOSPC || systemError == EDQUOT) {
            return DataStatus::Fail(DataError::DiskFull, prefix + "the disk is full");
        }
        const std::string readOnly = ReadOnlyReason(path);
        if (!readOnly.empty()) {
            return DataStatus::Fail(DataError::ReadOnly, prefix + readOnly);
        }
        if (systemError != 0) {
            return DataStatus::Fail(DataError::Io, prefix + detail + " (" + std::strerror(systemError) + ")");
        }
        return DataStatus::Fail(DataError::Io, prefix + detail);
    }
    default:
        return DataStatus::Fail(DataError::Io, prefix + detail);
    }
}

DataStatus OpenExisting(const std::string& path, int flags, int busyTimeoutMs, const std::string& prefix,
                        sqlite3*& db) {
    db = nullptr;
    // SQLite reads little of the file at this point, so one that is not a database may open here
    // and fail at the first statement.
    const int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | flags, nullptr);
    if (code != SQLITE_OK) {
        // Why, read from the handle before it goes.
        DataStatus status = Failure(db, path, prefix, code);
        // A failed open usually still returns a handle, which has to be closed.
        sqlite3_close_v2(db);
        db = nullptr;
        return status;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return {};
}

} // namespace SqliteFile
