/*
 * Keeps measurements in an SQLite file, grouped into sessions, and reads them back. Open readies
 * the file, from its folders to its schema, and prepares the statements later calls reuse. Append
 * stores a record in one transaction, together with its session row and publishing mark where
 * these are needed; the reading methods hand rows to a visitor or fill a list. They share one
 * connection opened without a mutex, so two threads must not use a store at once. m_session is 0
 * until a first record is committed, and Close sets it back to 0.
 */
#include "MeasurementStore.h"

#include "IsoTime.h"
#include "SqliteFile.h"
#include "UserFolders.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Marks the file as ours, so a database of another program is recognised before anything is written.
constexpr int kApplicationId = 0x544D4D44;

// Sessions say which program stored them, through which port and reader they started, and the name the
// user gave them; each record says which reader and port it came from, since runs with several readers
// may share one file.
constexpr const char* kCreateSchema = R"sql(
CREATE TABLE IF NOT EXISTS sessions (
    id INTEGER PRIMARY KEY,
    started TEXT NOT NULL,
    started_unix INTEGER NOT NULL,
    program TEXT,
    port TEXT,
    reader TEXT,
    name TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS sessions_by_name ON sessions(name) WHERE name IS NOT NULL;
CREATE TABLE IF NOT EXISTS measurements (
    id INTEGER PRIMARY KEY,
    session_id INTEGER NOT NULL REFERENCES sessions(id),
    unix_time INTEGER NOT NULL,
    time TEXT NOT NULL,
    tag_uid TEXT NOT NULL,
    celsius REAL,
    failure TEXT,
    raw_sample INTEGER,
    load_time_ms INTEGER NOT NULL,
    reader TEXT NOT NULL,
    port TEXT NOT NULL DEFAULT '',
    CHECK ((celsius IS NULL) <> (failure IS NULL))
);
CREATE INDEX IF NOT EXISTS measurements_by_session ON measurements(session_id);
PRAGMA user_version = 2;
PRAGMA application_id = 1414352196;
)sql";
static_assert(kApplicationId == 1414352196, "the schema text names the application id");
// Raising the version takes three changes together: the schema text for new files, a further step
// in UpdateSchema for existing ones, and this check.
static_assert(MeasurementStore::kSchemaVersion == 2, "the schema text sets the schema version");

// Version 1 to 2: the same columns at the end, as a new file has them. Version 1 knew nothing of
// programs, ports or names: those stay empty, except what its records say (below).
constexpr const char* kUpdateToVersion2 = R"sql(
ALTER TABLE sessions ADD COLUMN program TEXT;
ALTER TABLE sessions ADD COLUMN port TEXT;
ALTER TABLE sessions ADD COLUMN reader TEXT;
ALTER TABLE sessions ADD COLUMN name TEXT;
CREATE UNIQUE INDEX sessions_by_name ON sessions(name) WHERE name IS NOT NULL;
ALTER TABLE measurements ADD COLUMN port TEXT NOT NULL DEFAULT '';
)sql";
// After the records' readers are split: a session's port and reader are those of its first record.
constexpr const char* kFinishVersion2 = R"sql(
UPDATE sessions SET
    reader = (SELECT reader FROM measurements WHERE session_id = sessions.id ORDER BY id LIMIT 1),
    port = (SELECT nullif(port, '') FROM measurements WHERE session_id = sessions.id ORDER BY id LIMIT 1);
PRAGMA user_version = 2;
)sql";

// The command line of version 1 stored "READER on PORT" as the reader; a port name holds no blank.
bool SplitReaderOnPort(const std::string& stored, std::string& reader, std::string& port) {
    // The last " on " counts, so a reader name may hold one itself. "READER on COM3" gives on = 6,
    // the reader from the first 6 characters and the port from position 10. Text with an empty
    // reader, an empty port or a blank in the port is left whole, and the record keeps it as its
    // reader.
    const size_t on = stored.rfind(" on ");
    if (on == std::string::npos || on == 0 || on + 4 >= stored.size() ||
        stored.find(' ', on + 4) != std::string::npos) {
        return false;
    }
    reader = stored.substr(0, on);
    port = stored.substr(on + 4);
    return true;
}

// Counted in bytes of UTF-8, not in letters: a name made of two-byte letters ends at 50 of them.
constexpr size_t kMaxSessionNameBytes = 100;

using SqliteFile::ColumnText;
using SqliteFile::FolderOf;
using SqliteFile::ReadOnlyReason;
using SqliteFile::Statement;

// mkdir -p; the XDG rules ask for 0700 on folders we create.
int MakeFolders(const std::string& folder) {
    // An existing path ends the recursion, and so does an empty one, which means the file name had
    // no folder part.
    struct stat info {};
    if (folder.empty() || stat(folder.c_str(), &info) == 0) {
        return 0;
    }
    // Parents come first, since mkdir makes one level: for "/a/b/c" with only "/a" there, the
    // inner call makes "/a/b" and this one "/a/b/c". A slash at position 0 is the root, which
    // needs no making.
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const int parentError = MakeFolders(folder.substr(0, slash));
        if (parentError != 0) {
            return parentError;
        }
    }
    // EEXIST counts as success, as another program may make the same folder between the stat and
    // the mkdir.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

// The process's file creation mask, read without changing it (another thread may be creating a file).
mode_t CurrentUmask() {
    // The umask call can tell the mask only by setting a new one, so the kernel's status text is
    // read instead.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    // The usual mask, for a system without that line; CreateInPlace then gives the file mode 0644.
    return 022;
}

// A new name in a folder lasts a power cut only once the folder is synced.
void SyncFolder(const std::string& folder) {
    // Gives no result back: by now the file is in place and usable, and a folder that cannot be
    // opened or synced does not undo that.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

// The environment variable wins over the user's data folder, but an empty value counts as not set.
std::string MeasurementStore::DefaultPath() {
    const char* overridden = std::getenv(kPathVariable);
    if (overridden != nullptr && *overridden != '\0') {
        return overridden;
    }
    return XdgUserFolder("XDG_DATA_HOME", ".local/share") + "/tempmon/measurements.sqlite3";
}

MeasurementStore::MeasurementStore() = default;

MeasurementStore::~MeasurementStore() {
    Close();
}

// Finalizing or closing a null pointer does nothing in SQLite, so this also serves a store that
// Open left half ready, and calling it twice does no harm. That holds only while each pointer is
// set to null here, so a new statement member needs both lines. The session number belongs to the
// file being closed and goes with it; m_sessionName stays, so after a new Open the first record
// looks that name up again.
void MeasurementStore::Close() {
    sqlite3_finalize(m_insertSession);
    sqlite3_finalize(m_insertRecord);
    sqlite3_finalize(m_findSession);
    sqlite3_finalize(m_insertMark);
    sqlite3_finalize(m_allRecords);
    sqlite3_finalize(m_sessionRecords);
    sqlite3_finalize(m_sessionPoints);
    m_insertSession = nullptr;
    m_insertRecord = nullptr;
    m_findSession = nullptr;
    m_insertMark = nullptr;
    m_allRecords = nullptr;
    m_sessionRecords = nullptr;
    m_sessionPoints = nullptr;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_session = 0;
}

// The action is the start of a sentence that the path completes, such as "Cannot store the
// measurement in", so it must end where a file name can follow. Call this before anything else
// runs on the connection, since SQLite remembers just the latest error.
DataStatus MeasurementStore::Failure(const char* action, int code) const {
    return SqliteFile::Failure(m_db, m_path, std::string(action) + " " + m_path + ": ", code);
}

// sqlite3_exec takes several statements separated by semicolons and stops at the first that fails,
// leaving the earlier ones done unless a transaction surrounds them.
DataStatus MeasurementStore::Execute(const char* action, const char* sql) {
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    return code == SQLITE_OK ? DataStatus() : Failure(action, code);
}

// Works from the outside in: folder, file, schema, then the prepared statements. Whatever was open
// is closed first, even if the new path then turns out to be unusable. On failure the store ends
// closed, so IsOpen guards the later calls.
DataStatus MeasurementStore::Open(const std::string& path, int busyTimeoutMs) {
    Close();
    m_path = path;
    m_busyTimeoutMs = busyTimeoutMs;
    constexpr const char* kAction = "Cannot open the measurement file";
    if (path.empty()) {
        return DataStatus::Fail(DataError::BadInput, "Cannot open the measurement file: no file name given");
    }
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return DataStatus::Fail(DataError::Io, std::string(kAction) + " " + path + ": it is a folder");
    }
    const int folderError = MakeFolders(FolderOf(path));
    if (folderError != 0) {
        // These three codes mean that the place cannot be written, which is told apart from other
        // trouble such as a plain file standing where a folder should be.
        const bool readOnly = folderError == EROFS || folderError == EACCES || folderError == EPERM;
        return DataStatus::Fail(readOnly ? DataError::ReadOnly : DataError::Io,
                                std::string(kAction) + " " + path + ": cannot create its folder (" +
                                    std::strerror(folderError) + ")");
    }
    // A missing file is made whole under another name and then put in place, so no program ever sees
    // it half made. Should it vanish between the two steps, it is made again once.
    for (int attempt = 0;; ++attempt) {
        struct stat existing {};
        // lstat looks at the name itself, so a link to a missing target does not count as a
        // missing file. CreateInPlace could not put a file there anyway, as the name is taken.
        if (lstat(path.c_str(), &existing) != 0 && errno == ENOENT) {
            if (DataStatus made = CreateInPlace(); !made) {
                return made;
            }
        }
        DataStatus opened = SqliteFile::OpenExisting(path, SQLITE_OPEN_NOMUTEX, busyTimeoutMs,
                                                     std::string(kAction) + " " + path + ": ", m_db);
        if (opened) {
            break;
        }
        // Only a file that disappeared after the first look is worth a second round. Any other
        // failure, or a second disappearance, is returned, so the loop runs at most twice.
        const bool vanished = attempt == 0 && lstat(path.c_str(), &existing) != 0 && errno == ENOENT;
        Close();
        if (!vanished) {
            return opened;
        }
    }
    DataStatus status = CheckOrCreateSchema();
    if (status) {
        // Prepared only after the schema check, because SQLite resolves table and column names
        // while preparing: program, port and name do not exist in a version 1 file until
        // UpdateSchema has added them.
        const char* insertSession =
            "INSERT INTO sessions(started, started_unix, program, port, reader, name) "
            "VALUES(?, ?, ?, ?, ?, ?)";
        const char* insertRecord =
            "INSERT INTO measurements(session_id, unix_time, time, tag_uid, celsius, "
            "failure, raw_sample, load_time_ms, reader, port) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        const char* findSession = "SELECT id FROM sessions WHERE name = ?";
        int prepared = sqlite3_prepare_v2(m_db, insertSession, -1, &m_insertSession, nullptr);
        if (prepared == SQLITE_OK) {
            prepared = sqlite3_prepare_v2(m_db, insertRecord, -1, &m_insertRecord, nullptr);
        }
        if (prepared == SQLITE_OK) {
            prepared = sqlite3_prepare_v2(m_db, findSession, -1, &m_findSession, nullptr);
        }
        if (prepared != SQLITE_OK) {
            status = Failure(kAction, prepared);
        }
    }
    if (status) {
        status = PrepareReads();
    }
    // Counted before the status is looked at, so an Open that failed this late also changes the
    // count. OthersChangeMark uses it to tell one connection's numbers from the next one's.
    ++m_openCount;
    if (!status) {
        Close();
    }
    return status;
}

// The value is kept as well as passed on, because SwitchToWal does its own waiting by it. The next
// Open replaces it with its own argument.
void MeasurementStore::SetBusyTimeout(int busyTimeoutMs) {
    m_busyTimeoutMs = busyTimeoutMs;
    if (m_db != nullptr) {
        sqlite3_busy_timeout(m_db, busyTimeoutMs);
    }
}

// Builds the file under a temporary name and moves it to m_path only if nothing is there. Success
// therefore means that a file is in place, made here or by another program; the caller still opens
// and checks it. m_db is not touched.
DataStatus MeasurementStore::CreateInPlace() {
    constexpr const char* kAction = "Cannot create the measurement file";
    const std::string prefix = std::string(kAction) + " " + m_path + ": ";
    // A full disk is named first, as it says nothing about access rights. Then the reason why the
    // path cannot be written is preferred over the bare system text, and the system text is the
    // last resort.
    auto systemFailure = [&](int error) {
        if (error == ENOSPC || error == EDQUOT) {
            return DataStatus::Fail(DataError::DiskFull, prefix + "the disk is full");
        }
        const std::string readOnly = ReadOnlyReason(m_path);
        if (!readOnly.empty()) {
            return DataStatus::Fail(DataError::ReadOnly, prefix + readOnly);
        }
        return DataStatus::Fail(DataError::Io, prefix + std::strerror(error));
    };
    // The temporary name lies in the same folder as the target, since neither a rename nor a hard
    // link can cross file systems. mkstemp replaces the six X characters in the string itself, so
    // made holds the real name afterwards.
    std::string made = m_path + ".new-XXXXXX";
    const int fd = mkstemp(made.data());
    if (fd < 0) {
        return systemFailure(errno);
    }
    // The mode SQLite gives the files it creates; mkstemp makes them private.
    const int modeSet = fchmod(fd, 0644 & ~CurrentUmask());
    // Closed before SQLite opens the file: closing a descriptor drops every lock this process holds on
    // the file, SQLite's too.
    close(fd);
    // SQLite may have put a journal, a log or a shared memory file beside the database. Names that
    // do not exist make unlink fail, which does not matter here.
    auto removeMade = [&made] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            unlink((made + suffix).c_str());
        }
    };
    if (modeSet != 0) {
        const int error = errno;
        removeMade();
        return systemFailure(error);
    }
    // Nobody else knows the name: the whole file, from its first page to the schema, is written in WAL
    // format and in one transaction, and checkpointed into the file by the close.
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(made.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::string walMode;
    if (code == SQLITE_OK) {
        // Extended codes keep the exact cause in the upper bits; the low byte is still the basic
        // code, which is why the tests below mask with 0xFF. SQLITE_IOERR_WRITE, 778, masks to 10,
        // SQLITE_IOERR.
        sqlite3_extended_result_codes(db, 1);
        Statement wal(db, "PRAGMA journal_mode = WAL");
        code = wal.PrepareCode() == SQLITE_OK ? sqlite3_step(wal.Get()) : wal.PrepareCode();
        if (code == SQLITE_ROW) {
            walMode = ColumnText(wal.Get(), 0);
            code = SQLITE_OK;
        }
    }
    if (code == SQLITE_OK && walMode == "wal") {
        code = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr);
        }
        code = code == SQLITE_OK ? sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) : code;
    }
    // Both are fetched before the close, as they belong to the connection. The handle is null only
    // if SQLite could not allocate it, and then the code alone supplies the text.
    const int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
    const std::string detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // Closing the last connection moves the log's content into the main file and deletes the log.
    // The rename below moves the main file alone, so content left in a "-wal" file under the old
    // name would be lost; a close that fails is therefore a failure of the whole step.
    const int closed = sqlite3_close(db);
    if (code != SQLITE_OK || closed != SQLITE_OK || walMode != "wal") {
        removeMade();
        // The system's error says more than SQLite's general one, except for a corrupt file, where
        // an errno left on the connection would not be the cause.
        if (systemError != 0 && (code & 0xFF) != SQLITE_CORRUPT) {
            return systemFailure(systemError);
        }
        if ((code & 0xFF) == SQLITE_FULL) {
            return DataStatus::Fail(DataError::DiskFull, prefix + "the disk is full");
        }
        if (code == SQLITE_OK && closed == SQLITE_OK) {
            return DataStatus::Fail(DataError::Io, prefix + "it cannot use a write-ahead log (journal mode " +
                                                       walMode + ")");
        }
        return DataStatus::Fail(DataError::Io, prefix + detail);
    }
    // Into place only where nothing is yet: a program that made it first wins and its file is used.
    if (renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, m_path.c_str(), RENAME_NOREPLACE) != 0) {
        int error = errno;
        if (error == EINVAL || error == ENOSYS) {
            // A file system without the flag: a hard link is the same "only if new".
            error = link(made.c_str(), m_path.c_str()) == 0 ? 0 : errno;
        }
        // After a successful link the file has two names, and removing the temporary one leaves it
        // at m_path. If another program was first, this discards the file made here, and EEXIST
        // below is no failure.
        removeMade();
        if (error != 0 && error != EEXIST) {
            return systemFailure(error);
        }
    }
    SyncFolder(FolderOf(m_path));
    return {};
}

// Goes from reading to writing: inspect the file, refuse what cannot be used, update an older
// schema or fill an empty file, then set the journal mode and the connection's options. Each
// refusal comes before the first write, so keep new steps that write behind classify and the
// read-only test.
DataStatus MeasurementStore::CheckOrCreateSchema() {
    constexpr const char* kAction = "Cannot open the measurement file";
    // Only reads until the file is known to be empty or ours: a foreign file stays untouched.
    struct Shape {
        int applicationId = 0;
        int version = 0;
        // Counts indexes, views and triggers too, so a file holding any of them is not taken for
        // empty. ourTables is 2 in a complete file.
        int objects = 0;
        int ourTables = 0;
        std::string tableNames;
    };
    auto inspect = [&](Shape& shape) -> int {
        // All five values come from one statement, so they describe one state of the file even
        // while another program writes. The table names serve the error message alone, and the
        // limit of 4 keeps it short.
        Statement query(m_db, "SELECT (SELECT application_id FROM pragma_application_id), "
                              "(SELECT user_version FROM pragma_user_version), "
                              "(SELECT count(*) FROM sqlite_schema), "
                              "(SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                              "name IN ('sessions', 'measurements')), "
                              "(SELECT group_concat(name, ', ') FROM (SELECT name FROM sqlite_schema "
                              "WHERE type = 'table' ORDER BY name LIMIT 4))");
        if (query.PrepareCode() != SQLITE_OK) {
            return query.PrepareCode();
        }
        const int code = sqlite3_step(query.Get());
        if (code != SQLITE_ROW) {
            return code;
        }
        shape.applicationId = sqlite3_column_int(query.Get(), 0);
        shape.version = sqlite3_column_int(query.Get(), 1);
        shape.objects = sqlite3_column_int(query.Get(), 2);
        shape.ourTables = sqlite3_column_int(query.Get(), 3);
        shape.tableNames = ColumnText(query.Get(), 4);
        return SQLITE_OK;
    };
    auto classify = [&](const Shape& shape, bool& empty) -> DataStatus {
        const std::string prefix = std::string(kAction) + " " + m_path + ": ";
        // user_version plays no part here: a file with no application id and no objects is empty
        // whatever its version says. A file that carries our id but has no tables is not empty,
        // and falls through to the last test as incomplete.
        empty = shape.applicationId == 0 && shape.objects == 0;
        if (empty) {
            return {};
        }
        // The id is tested before the version, because a version number in another program's file
        // means something else.
        if (shape.applicationId != kApplicationId) {
            return DataStatus::Fail(DataError::ForeignSchema,
                                    prefix + "it is an SQLite database of another program (tables: " +
                                        (shape.tableNames.empty() ? "none" : shape.tableNames) + ")");
        }
        if (shape.version > kSchemaVersion) {
            return DataStatus::Fail(DataError::NewerSchema,
                                    prefix + "a newer version of tempmon wrote it (schema version " +
                                        std::to_string(shape.version) + ", this version reads " +
                                        std::to_string(kSchemaVersion) + ")");
        }
        if (shape.version < 1 || shape.ourTables != 2) {
            return DataStatus::Fail(DataError::ForeignSchema,
                                    prefix + "its measurement tables are missing or incomplete");
        }
        return {};
    };

    Shape shape;
    int code = inspect(shape);
    if (code != SQLITE_OK) {
        return Failure(kAction, code);
    }
    bool empty = false;
    DataStatus status = classify(shape, empty);
    if (!status) {
        return status;
    }
    // SQLite may open a file read-only although writing was asked for, and the first write would
    // then fail with a less helpful message. This comes after classify, so a foreign file is
    // reported as foreign even when it is read-only too.
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        const std::string reason = ReadOnlyReason(m_path);
        // An older file that cannot be written fails because of the update it needs, so the
        // message names the two versions.
        const std::string prefix = !empty && shape.version < kSchemaVersion
                                       ? UpdatePrefix(shape.version)
                                       : std::string(kAction) + " " + m_path + ": ";
        return DataStatus::Fail(DataError::ReadOnly,
                                prefix + (reason.empty() ? "it opens read-only" : reason));
    }
    if (!empty && shape.version < kSchemaVersion) {
        status = UpdateSchema(shape.version);
        if (!status) {
            return status;
        }
    }
    if (empty) {
        // An empty file made by someone else (touch, a program stopped while making it): the schema and
        // the marks that make it ours arrive in one commit, looked for again inside the write lock in
        // case another program fills it at the same moment.
        status = Execute(kAction, "BEGIN IMMEDIATE");
        if (!status) {
            return status;
        }
        code = inspect(shape);
        if (code != SQLITE_OK) {
            status = Failure(kAction, code);
        } else {
            status = classify(shape, empty);
            // If another program filled the file in the meantime, empty is now false, nothing is
            // created, and the COMMIT merely gives back the write lock.
            if (status && empty) {
                status = Execute(kAction, kCreateSchema);
            }
        }
        if (status) {
            status = Execute(kAction, "COMMIT");
        }
        if (!status) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return status;
        }
    }
    status = SwitchToWal();
    if (!status) {
        return status;
    }
    // NORMAL in WAL mode: a commit survives the program's crash; only a power loss may take back the
    // last commits, never the file's consistency. FULL costs an fsync per record.
    return Execute(kAction, "PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON");
}

// Shared by UpdateSchema and the read-only refusal, so that both describe a failed update in the
// same words.
std::string MeasurementStore::UpdatePrefix(int fromVersion) const {
    return "Cannot update the measurement file " + m_path + " from schema version " +
           std::to_string(fromVersion) + " to " + std::to_string(kSchemaVersion) + ": ";
}

// The order of the three steps matters. The columns come first, because the split writes the new
// port column; the split comes next; and the last step copies the split reader and port of each
// session's first record into its session row, then sets the version.
DataStatus MeasurementStore::UpdateSchema(int fromVersion) {
    // One transaction: a refused update (read-only, full disk, another program writing) leaves the file as
    // it was. The version is read again inside the write lock, as another program may have updated it.
    const std::string prefix = UpdatePrefix(fromVersion);
    int code = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    int version = fromVersion;
    if (code == SQLITE_OK) {
        Statement query(m_db, "PRAGMA user_version");
        code = query.PrepareCode() == SQLITE_OK ? sqlite3_step(query.Get()) : query.PrepareCode();
        if (code == SQLITE_ROW) {
            version = sqlite3_column_int(query.Get(), 0);
            code = SQLITE_OK;
        }
    }
    // If another program did the update while this one waited for the lock, version is 2 here, the
    // steps are skipped and an empty transaction is committed. Running them again would fail on
    // the first column that exists.
    if (code == SQLITE_OK && version == 1) {
        code = sqlite3_exec(m_db, kUpdateToVersion2, nullptr, nullptr, nullptr);
        if (code == SQLITE_OK) {
            code = SplitVersion1Readers();
        }
        if (code == SQLITE_OK) {
            code = sqlite3_exec(m_db, kFinishVersion2, nullptr, nullptr, nullptr);
        }
    }
    if (code == SQLITE_OK) {
        code = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (code != SQLITE_OK) {
        // Built before the ROLLBACK, which would replace the error message kept by the connection.
        DataStatus status = SqliteFile::Failure(m_db, m_path, prefix, code);
        // Autocommit is off only while a transaction is open. It may be on here because BEGIN
        // itself failed, or because SQLite rolled back on its own, as it can on a full disk; a
        // ROLLBACK would then be an error.
        if (sqlite3_get_autocommit(m_db) == 0) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return status;
    }
    return {};
}

// Runs inside the transaction of UpdateSchema and returns a plain SQLite code, which the caller
// turns into a message and a rollback.
int MeasurementStore::SplitVersion1Readers() {
    struct Split {
        int64_t id;
        std::string reader;
        std::string port;
    };
    // Read first, then written: a table is not changed under a read of it.
    std::vector<Split> splits;
    // LIKE is a coarse filter that also ignores the case of ASCII letters; SplitReaderOnPort
    // decides, and rows it turns down keep their reader and the empty default port.
    Statement select(m_db, "SELECT id, reader FROM measurements WHERE reader LIKE '% on %'");
    if (select.PrepareCode() != SQLITE_OK) {
        return select.PrepareCode();
    }
    int code;
    while ((code = sqlite3_step(select.Get())) == SQLITE_ROW) {
        Split split{sqlite3_column_int64(select.Get(), 0), {}, {}};
        if (SplitReaderOnPort(ColumnText(select.Get(), 1), split.reader, split.port)) {
            splits.push_back(std::move(split));
        }
    }
    // The loop ends on errors as well as at the end of the rows. Without this test a broken read
    // would leave some records unsplit and still be committed.
    if (code != SQLITE_DONE) {
        return code;
    }
    Statement update(m_db, "UPDATE measurements SET reader = ?1, port = ?2 WHERE id = ?3");
    if (update.PrepareCode() != SQLITE_OK) {
        return update.PrepareCode();
    }
    for (const Split& split : splits) {
        // A statement that has been stepped takes no new values until it is reset.
        sqlite3_reset(update.Get());
        // SQLITE_STATIC spares a copy: the strings live in splits, which stays unchanged until the
        // statement has run.
        sqlite3_bind_text(update.Get(), 1, split.reader.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(update.Get(), 2, split.port.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(update.Get(), 3, split.id);
        code = sqlite3_step(update.Get());
        if (code != SQLITE_DONE) {
            return code;
        }
    }
    return SQLITE_OK;
}

// Tries the switch until it succeeds, fails for a reason other than a busy file, or the busy
// timeout has passed. The steady clock keeps the wait right when the system time is changed.
DataStatus MeasurementStore::SwitchToWal() {
    constexpr const char* kAction = "Cannot open the measurement file";
    // Files this program made are in WAL mode already and nothing is written. Otherwise the switch
    // writes the header from inside a read, which SQLite refuses at once, without the busy wait, while
    // another program writes: that case is waited out here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_busyTimeoutMs);
    for (;;) {
        Statement wal(m_db, "PRAGMA journal_mode = WAL");
        const int code = wal.PrepareCode() == SQLITE_OK ? sqlite3_step(wal.Get()) : wal.PrepareCode();
        if (code == SQLITE_ROW) {
            if (ColumnText(wal.Get(), 0) != "wal") {
                return DataStatus::Fail(DataError::Io,
                                        std::string(kAction) + " " + m_path +
                                            ": it cannot use a write-ahead log (journal mode " +
                                            ColumnText(wal.Get(), 0) + ")");
            }
            return {};
        }
        // The mask catches the extended forms of busy as well, such as SQLITE_BUSY_SNAPSHOT, 517,
        // which masks to 5. With a timeout of 0 the deadline has already come, so the first
        // refusal is returned.
        if ((code & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
            return Failure(kAction, code);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

// An empty text is stored as NULL because the unique index on session names skips NULL. Stored as
// '', the second unnamed session would collide with the first.
void BindTextOrNull(sqlite3_stmt* statement, int index, const std::string& text) {
    if (text.empty()) {
        sqlite3_bind_null(statement, index);
    } else {
        sqlite3_bind_text(statement, index, text.c_str(), -1, SQLITE_TRANSIENT);
    }
}

} // namespace

// Finds the session called m_sessionName or adds a new row, and must be called with session at 0,
// which stands for "not found yet". It relies on the write lock that Append holds: no other
// program can add the same name between the lookup and the insert. The start time, port and reader
// of a new session are those of its first record.
DataStatus MeasurementStore::StartSession(const MeasurementRecord& record, int64_t& session) {
    constexpr const char* kAction = "Cannot store the measurement in";
    if (!m_sessionName.empty()) {
        sqlite3_reset(m_findSession);
        sqlite3_bind_text(m_findSession, 1, m_sessionName.c_str(), -1, SQLITE_TRANSIENT);
        const int code = sqlite3_step(m_findSession);
        if (code == SQLITE_ROW) {
            session = sqlite3_column_int64(m_findSession, 0);
        }
        // Reset as soon as the id is copied, since a statement halted at a row keeps its read open
        // beyond the transaction.
        sqlite3_reset(m_findSession);
        if (code != SQLITE_ROW && code != SQLITE_DONE) {
            return Failure(kAction, code);
        }
        if (session != 0) {
            return {};
        }
    }
    sqlite3_reset(m_insertSession);
    sqlite3_bind_text(m_insertSession, 1, record.time.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(m_insertSession, 2, record.unixTime);
    BindTextOrNull(m_insertSession, 3, m_program);
    BindTextOrNull(m_insertSession, 4, record.port);
    BindTextOrNull(m_insertSession, 5, record.reader);
    BindTextOrNull(m_insertSession, 6, m_sessionName);
    const int code = sqlite3_step(m_insertSession);
    sqlite3_reset(m_insertSession);
    if (code != SQLITE_DONE) {
        return Failure(kAction, code);
    }
    session = sqlite3_last_insert_rowid(m_db);
    return {};
}

// Needs the transaction opened by Append. The session number is handed back in the record and not
// put into m_session here: if the transaction is rolled back, a new session row goes too, and
// later records would point to a session that does not exist.
DataStatus MeasurementStore::Insert(MeasurementRecord& record) {
    constexpr const char* kAction = "Cannot store the measurement in";
    int64_t session = m_session;
    if (session == 0) {
        if (DataStatus started = StartSession(record, session); !started) {
            return started;
        }
    }
    sqlite3_stmt* insert = m_insertRecord;
    sqlite3_reset(insert);
    sqlite3_bind_int64(insert, 1, session);
    sqlite3_bind_int64(insert, 2, record.unixTime);
    sqlite3_bind_text(insert, 3, record.time.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, record.tagUid.c_str(), -1, SQLITE_TRANSIENT);
    // One of the two columns is bound to NULL and the other to a value, as the table's CHECK
    // demands. The raw sample is independent of both.
    if (record.celsius) {
        sqlite3_bind_double(insert, 5, *record.celsius);
        sqlite3_bind_null(insert, 6);
    } else {
        sqlite3_bind_null(insert, 5);
        sqlite3_bind_text(insert, 6, record.failure.c_str(), -1, SQLITE_TRANSIENT);
    }
    if (record.rawSample) {
        sqlite3_bind_int(insert, 7, *record.rawSample);
    } else {
        sqlite3_bind_null(insert, 7);
    }
    sqlite3_bind_int(insert, 8, record.loadTimeMs);
    sqlite3_bind_text(insert, 9, record.reader.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 10, record.port.c_str(), -1, SQLITE_TRANSIENT);
    const int code = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (code != SQLITE_DONE) {
        return Failure(kAction, code);
    }
    // Read before InsertMark runs, because the next insert on this connection changes the last row
    // id.
    record.id = sqlite3_last_insert_rowid(m_db);
    record.session = session;
    return {};
}

// Takes the stored copy of the record, which already has its id, as the mark refers to the record
// by it. It runs in the same transaction as Insert.
DataStatus MeasurementStore::InsertMark(const MeasurementRecord& stored, const PublishMarking& marking) {
    constexpr const char* kAction = "Cannot mark the measurement for publishing in";
    // Prepared at the first mark instead of in Open: the schema text above creates no
    // publish_marks table, and preparing against a missing table fails, which would keep files
    // without it from opening.
    if (m_insertMark == nullptr) {
        const int prepared = sqlite3_prepare_v3(
            m_db,
            "INSERT INTO publish_marks(record_id, destination, topic, payload, state_topic) "
            "VALUES(?, ?, ?, ?, ?)",
            -1, SQLITE_PREPARE_PERSISTENT, &m_insertMark, nullptr);
        if (prepared != SQLITE_OK) {
            return Failure(kAction, prepared);
        }
    }
    const PublishOutbox::Entry entry = marking.entryFor(stored);
    sqlite3_reset(m_insertMark);
    sqlite3_bind_int64(m_insertMark, 1, stored.id);
    sqlite3_bind_text(m_insertMark, 2, marking.destination.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(m_insertMark, 3, entry.topic.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(m_insertMark, 4, entry.payload.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(m_insertMark, 5, entry.stateTopic.c_str(), -1, SQLITE_TRANSIENT);
    const int code = sqlite3_step(m_insertMark);
    sqlite3_reset(m_insertMark);
    return code == SQLITE_DONE ? DataStatus() : Failure(kAction, code);
}

// Stores the record, a session row if it is the first, and the mark, all or nothing. The lock is
// taken at BEGIN, so waiting for another program happens there and not halfway through.
DataStatus MeasurementStore::Append(MeasurementRecord& record, const PublishMarking* marking) {
    const std::string prefix = "Cannot store the measurement in " + m_path + ": ";
    if (!IsOpen()) {
        return DataStatus::Fail(DataError::Io, "Cannot store the measurement: no measurement file is open");
    }
    // The two sides are equal when both are given or both are missing. 21.5 with no failure
    // compares true with false and passes; 21.5 with "Bat Error" compares true with true and is
    // refused, as is a record with neither.
    if (record.celsius.has_value() == !record.failure.empty()) {
        return DataStatus::Fail(DataError::BadInput,
                                prefix + "a record holds either a temperature or a failure");
    }
    // SQLite stores NaN as NULL, so without this test the row would break the table's CHECK and
    // give an obscure message. Infinity is refused here too.
    if (record.celsius && !std::isfinite(*record.celsius)) {
        return DataStatus::Fail(DataError::BadInput, prefix + "the temperature is not a number");
    }
    // Must come before Insert, since a new session takes its start time from this text. The
    // caller's record keeps the time even if storing fails.
    if (record.time.empty()) {
        record.time = IsoTime::Local(record.unixTime);
    }
    DataStatus status = Execute("Cannot store the measurement in", "BEGIN IMMEDIATE");
    if (!status) {
        return status;
    }
    // Work goes on in a copy, so a failure leaves the caller's record without an id or session
    // that was never committed.
    MeasurementRecord stored = record;
    status = Insert(stored);
    // Marking is optional: a null pointer or an empty entryFor stores the record alone. When a
    // mark is wanted and fails, the record is rolled back with it, so none is left stored but
    // unmarked.
    if (status && marking != nullptr && marking->entryFor) {
        status = InsertMark(stored, *marking);
    }
    if (status) {
        status = Execute("Cannot store the measurement in", "COMMIT");
    }
    if (!status) {
        if (sqlite3_get_autocommit(m_db) == 0) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return status;
    }
    // Only now is the commit certain, so the id and the session may be passed on and the following
    // records join this session without a lookup.
    record = stored;
    m_session = stored.session;
    return {};
}

// An empty result means the name can be used. The search for something other than blanks and tabs
// finds nothing in an empty name either, so one test covers both.
std::string MeasurementStore::SessionNameProblem(const std::string& name) {
    if (name.find_first_not_of(" \t") == std::string::npos) {
        return "it is empty";
    }
    if (name.size() > kMaxSessionNameBytes) {
        return "it is longer than " + std::to_string(kMaxSessionNameBytes) + " bytes";
    }
    // The cast matters where char is signed: a byte of a UTF-8 letter such as 0xC3 would be -61,
    // below 0x20, and the name would be refused.
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        return "it holds a control character";
    }
    return {};
}

// Before the first record the name is just remembered, and if the file has a session of that name,
// the records will join it. Once this run has a session, a name held by another one is refused
// instead, since two sessions are not merged.
DataStatus MeasurementStore::NameSession(const std::string& name) {
    if (const std::string problem = SessionNameProblem(name); !problem.empty()) {
        return DataStatus::Fail(DataError::BadInput, "Cannot name the session: " + problem);
    }
    if (m_session == 0) {
        m_sessionName = name; // looked up, or made, by the first record
        return {};
    }
    const std::string prefix = "Cannot name session " + std::to_string(m_session) + " in " + m_path + ": ";
    // The write lock covers both the lookup and the change, so the answer of the lookup still
    // holds when the name is written.
    DataStatus status = Execute("Cannot name the session in", "BEGIN IMMEDIATE");
    if (!status) {
        return status;
    }
    int64_t holder = 0;
    sqlite3_reset(m_findSession);
    sqlite3_bind_text(m_findSession, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    int code = sqlite3_step(m_findSession);
    if (code == SQLITE_ROW) {
        holder = sqlite3_column_int64(m_findSession, 0);
        // Found and not found go the same way from here, told apart by holder; any other code is
        // an error.
        code = SQLITE_DONE;
    }
    sqlite3_reset(m_findSession);
    // A session may be given the name it has already: holder is then m_session, and the update
    // writes the same name again.
    if (code == SQLITE_DONE && holder != 0 && holder != m_session) {
        status = DataStatus::Fail(DataError::Exists, prefix + "session " + std::to_string(holder) +
                                                         " is called \"" + name + "\" already");
    } else if (code == SQLITE_DONE) {
        Statement rename(m_db, "UPDATE sessions SET name = ?1 WHERE id = ?2");
        code = rename.PrepareCode();
        if (code == SQLITE_OK) {
            sqlite3_bind_text(rename.Get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(rename.Get(), 2, m_session);
            code = sqlite3_step(rename.Get());
        }
        status = code == SQLITE_DONE ? Execute("Cannot name the session in", "COMMIT")
                                     : SqliteFile::Failure(m_db, m_path, prefix, code);
    } else {
        status = SqliteFile::Failure(m_db, m_path, prefix, code);
    }
    // A taken name also ends here with the transaction open, and without the rollback this store
    // would keep other programs from writing.
    if (!status) {
        if (sqlite3_get_autocommit(m_db) == 0) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return status;
    }
    // Set after the commit, so a failed rename keeps the old name. After a Close and a new Open of
    // the same file, the records continue in this session.
    m_sessionName = name;
    return {};
}

namespace {

// ForEachRecord reads these columns by position, 0 for id to 10 for port, so a change in their
// order has to be made in both places.
constexpr const char* kRecordColumns = "SELECT id, session_id, unix_time, time, tag_uid, celsius, failure, "
                                       "raw_sample, load_time_ms, reader, port FROM measurements ";

// The text is fetched before its length, as SQLite may convert the value on the first call and the
// length then belongs to the result. The view points into SQLite's memory and ends with the next
// step or reset of the statement.
std::string_view ColumnView(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text == nullptr ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(text),
                                              static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// program, port, reader and name from `column` on.
void ReadSessionStart(sqlite3_stmt* statement, int column, MeasurementSession& session) {
    session.program = ColumnText(statement, column);
    session.port = ColumnText(statement, column + 1);
    session.reader = ColumnText(statement, column + 2);
    session.name = ColumnText(statement, column + 3);
}

// Resets the statement on every return path, so it holds no read lock between reads.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement) : m_statement(statement) {}
    // A reset keeps the bound values, so they are cleared separately and the next read cannot run
    // with an old range.
    ~ResetOnExit() {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* m_statement;
};

} // namespace

// The index on session_id keeps the rows of a session in id order, so the single-session
// statements need no sorting. The persistent flag tells SQLite that these statements will be kept
// for long.
DataStatus MeasurementStore::PrepareReads() {
    constexpr const char* kAction = "Cannot prepare reading";
    // Two statements rather than "?1 = 0 OR session_id = ?1": SQLite cannot use an index for an OR with a
    // parameter, so one session would scan the whole table.
    const std::string all = std::string(kRecordColumns) + "WHERE unix_time BETWEEN ?2 AND ?3 ORDER BY id";
    const std::string one =
        std::string(kRecordColumns) + "WHERE session_id = ?1 AND unix_time BETWEEN ?2 AND ?3 ORDER BY id";
    const char* points = "SELECT unix_time, celsius FROM measurements WHERE session_id = ?1 ORDER BY id";
    int code = sqlite3_prepare_v3(m_db, all.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_allRecords, nullptr);
    if (code == SQLITE_OK) {
        code =
            sqlite3_prepare_v3(m_db, one.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_sessionRecords, nullptr);
    }
    if (code == SQLITE_OK) {
        code = sqlite3_prepare_v3(m_db, points, -1, SQLITE_PREPARE_PERSISTENT, &m_sessionPoints, nullptr);
    }
    return code == SQLITE_OK ? DataStatus() : Failure(kAction, code);
}

// Both statements number their parameters alike, so the times go to 2 and 3 either way, and 1
// exists only for a single session. BETWEEN includes both end times. The statement must be in its
// reset state, which ResetOnExit ensures after each read.
sqlite3_stmt* MeasurementStore::BindRange(const RecordRange& range) const {
    sqlite3_stmt* statement = range.session == kAllSessions ? m_allRecords : m_sessionRecords;
    if (range.session != kAllSessions) {
        sqlite3_bind_int64(statement, 1, range.session);
    }
    sqlite3_bind_int64(statement, 2, range.sinceUnixTime);
    sqlite3_bind_int64(statement, 3, range.untilUnixTime);
    return statement;
}

// Streams the rows in id order without collecting them. The visitor must not start another read
// that uses the same prepared statement, as that would reset this one under the loop. Texts in the
// row are views that end with the visit, so a visitor that keeps them has to copy them.
DataStatus MeasurementStore::ForEachRecord(const RecordRange& range, const RowVisitor& visit) const {
    constexpr const char* kAction = "Cannot read the measurements of";
    if (!IsOpen()) {
        return DataStatus::Fail(DataError::Io, "Cannot read the measurements: no measurement file is open");
    }
    sqlite3_stmt* row = BindRange(range);
    ResetOnExit reset(row);
    MeasurementRow record;
    int code;
    while ((code = sqlite3_step(row)) == SQLITE_ROW) {
        record.id = sqlite3_column_int64(row, 0);
        record.session = sqlite3_column_int64(row, 1);
        record.unixTime = sqlite3_column_int64(row, 2);
        record.time = ColumnView(row, 3);
        record.tagUid = ColumnView(row, 4);
        // The same row object is used for each record, so an optional value must be emptied first
        // or a failed measurement would show the temperature before it.
        record.celsius.reset();
        // SQLite gives 0.0 for NULL when asked for a number; only the type tells a missing
        // temperature from a real 0 degrees.
        if (sqlite3_column_type(row, 5) != SQLITE_NULL) {
            record.celsius = sqlite3_column_double(row, 5);
        }
        record.failure = ColumnView(row, 6);
        record.rawSample.reset();
        if (sqlite3_column_type(row, 7) != SQLITE_NULL) {
            record.rawSample = sqlite3_column_int(row, 7);
        }
        record.loadTimeMs = sqlite3_column_int(row, 8);
        record.reader = ColumnView(row, 9);
        record.port = ColumnView(row, 10);
        // A visitor that returns false has seen enough, which is a success and not an error.
        if (!visit(record)) {
            return {};
        }
    }
    return code == SQLITE_DONE ? DataStatus() : Failure(kAction, code);
}

// Failed measurements are passed on as well, with an empty temperature, so the visitor sees each
// record of the session in id order. This statement is separate from those of ForEachRecord, but a
// nested call of this method would disturb the outer one.
DataStatus MeasurementStore::ForEachPoint(int64_t session, const PointVisitor& visit) const {
    constexpr const char* kAction = "Cannot read the measurements of";
    if (!IsOpen()) {
        return DataStatus::Fail(DataError::Io, "Cannot read the measurements: no measurement file is open");
    }
    sqlite3_stmt* row = m_sessionPoints;
    ResetOnExit reset(row);
    sqlite3_bind_int64(row, 1, session);
    int code;
    while ((code = sqlite3_step(row)) == SQLITE_ROW) {
        std::optional<double> celsius;
        if (sqlite3_column_type(row, 1) != SQLITE_NULL) {
            celsius = sqlite3_column_double(row, 1);
        }
        if (!visit(sqlite3_column_int64(row, 0), celsius)) {
            return {};
        }
    }
    return code == SQLITE_DONE ? DataStatus() : Failure(kAction, code);
}

DataStatus MeasurementStore::TimeSpan(int64_t session, int64_t& first, int64_t& last, bool& any) const {
    constexpr const char* kAction = "Cannot read the measurements of";
    any = false;
    if (!IsOpen()) {
        return DataStatus::Fail(DataError::Io, "Cannot read the measurements: no measurement file is open");
    }
    // An aggregate without GROUP BY gives one row even when nothing matches, so a missing row is
    // an error and a session without records shows as NULL. Then any is false and both times are
    // 0, which a caller must not take for real times.
    Statement query(m_db, "SELECT min(unix_time), max(unix_time) FROM measurements WHERE session_id = ?1");
    if (query.PrepareCode() != SQLITE_OK) {
        return Failure(kAction, query.PrepareCode());
    }
    sqlite3_bind_int64(query.Get(), 1, session);
    const int code = sqlite3_step(query.Get());
    if (code != SQLITE_ROW) {
        return Failure(kAction, code);
    }
    any = sqlite3_column_type(query.Get(), 0) != SQLITE_NULL;
    first = sqlite3_column_int64(query.Get(), 0);
    last = sqlite3_column_int64(query.Get(), 1);
    return {};
}

// The result is for comparing with an earlier one: data_version changes when another connection
// commits, not through writes of this store. 0 stands for a closed store or a failed query.
uint64_t MeasurementStore::OthersChangeMark() const {
    if (!IsOpen()) {
        return 0;
    }
    Statement query(m_db, "PRAGMA data_version");
    if (query.PrepareCode() != SQLITE_OK || sqlite3_step(query.Get()) != SQLITE_ROW) {
        return 0;
    }
    // Values of data_version can be compared only within one connection, so the count of opens
    // goes into the upper half: count 3 and version 5 give 12884901893, and a reopened file gives
    // a different mark even if its version is 5 again.
    return (m_openCount << 32) ^ static_cast<uint64_t>(sqlite3_column_int64(query.Get(), 0));
}

std::string MeasurementStore::QueryPlan(const RecordRange& range) const {
    if (!IsOpen()) {
        return {};
    }
    sqlite3_stmt* statement = range.session == kAllSessions ? m_allRecords : m_sessionRecords;
    // Takes the text of the very statement that reading uses, so the plan shown cannot drift from
    // the query that runs.
    Statement explain(m_db, ("EXPLAIN QUERY PLAN " + std::string(sqlite3_sql(statement))).c_str());
    if (explain.PrepareCode() != SQLITE_OK) {
        return {};
    }
    sqlite3_bind_int64(explain.Get(), 1, range.session);
    sqlite3_bind_int64(explain.Get(), 2, range.sinceUnixTime);
    sqlite3_bind_int64(explain.Get(), 3, range.untilUnixTime);
    std::string plan;
    while (sqlite3_step(explain.Get()) == SQLITE_ROW) {
        // Column 3 of a plan row is its readable description; the first three hold numbers.
        plan += ColumnText(explain.Get(), 3) + "\n";
    }
    return plan;
}

// A session without records still appears, with a count of 0: the outer join finds no group for it
// and coalesce replaces the NULL.
DataStatus MeasurementStore::Sessions(std::vector<MeasurementSession>& sessions) const {
    constexpr const char* kAction = "Cannot read the sessions of";
    sessions.clear();
    if (!IsOpen()) {
        return DataStatus::Fail(DataError::Io, "Cannot read the sessions: no measurement file is open");
    }
    // One grouped pass over the session index instead of a count per session.
    Statement query(m_db,
                    "SELECT s.id, s.started, s.started_unix, coalesce(c.n, 0), s.program, s.port, s.reader, "
                    "s.name FROM sessions s "
                    "LEFT JOIN (SELECT session_id, count(*) AS n FROM measurements GROUP BY session_id) c "
                    "ON c.session_id = s.id ORDER BY s.id");
    if (query.PrepareCode() != SQLITE_OK) {
        return Failure(kAction, query.PrepareCode());
    }
    int code;
    while ((code = sqlite3_step(query.Get())) == SQLITE_ROW) {
        MeasurementSession session;
        session.id = sqlite3_column_int64(query.Get(), 0);
        session.started = ColumnText(query.Get(), 1);
        session.startedUnixTime = sqlite3_column_int64(query.Get(), 2);
        session.count = sqlite3_column_int64(query.Get(), 3);
        ReadSessionStart(query.Get(), 4, session);
        sessions.push_back(std::move(session));
    }
    return code == SQLITE_DONE ? DataStatus() : Failure(kAction, code);
}

DataStatus MeasurementStore::FindSession(const std::string& numberOrName, SessionMatch& match) const {
    constexpr const char* kAction = "Cannot read the sessions of";
    match = SessionMatch();
    if (!IsOpen()) {
        return DataStatus::Fail(DataError::Io, "Cannot read the sessions: no measurement file is open");
    }
    // Text made of digits alone is read as a number and never falls back to a name; an empty text
    // is looked up as a name.
    match.byNumber = !numberOrName.empty() && std::all_of(numberOrName.begin(), numberOrName.end(),
                                                          [](char c) { return c >= '0' && c <= '9'; });
    // Stays 0 for digits too large for the type, since from_chars then leaves the variable alone.
    // The condition ?1 > 0 makes 0 match no session.
    int64_t number = 0;
    if (match.byNumber) {
        const char* end = numberOrName.data() + numberOrName.size();
        if (std::from_chars(numberOrName.data(), end, number).ptr != end) {
            number = 0; // beyond any session number
        }
    }
    Statement query(m_db, "SELECT (SELECT id FROM sessions WHERE id = ?1 AND ?1 > 0), "
                          "(SELECT id FROM sessions WHERE name = ?2)");
    if (query.PrepareCode() != SQLITE_OK) {
        return Failure(kAction, query.PrepareCode());
    }
    sqlite3_bind_int64(query.Get(), 1, number);
    sqlite3_bind_text(query.Get(), 2, numberOrName.c_str(), -1, SQLITE_TRANSIENT);
    const int code = sqlite3_step(query.Get());
    if (code != SQLITE_ROW) {
        return Failure(kAction, code);
    }
    // Each subquery gives NULL when it finds nothing, which reads as 0, the mark for no session.
    const int64_t byNumber = sqlite3_column_int64(query.Get(), 0);
    const int64_t byName = sqlite3_column_int64(query.Get(), 1);
    match.session = match.byNumber ? byNumber : byName;
    // Tells the caller that the digits are also another session's name: for "12" with session 5
    // called "12", session is 12, or 0 if there is none, and namedAlike is 5.
    if (match.byNumber && byName != byNumber) {
        match.namedAlike = byName;
    }
    return {};
}

// count(m.id) skips the NULL row that the outer join makes for a session without records, where
// count(*) would give 1. Each reader and tag is grouped with its smallest id and sorted by it, so
// records from A, B and A again give "A,B".
DataStatus MeasurementStore::SessionSummaries(std::vector<SessionSummary>& summaries) const {
    constexpr const char* kAction = "Cannot read the sessions of";
    summaries.clear();
    if (!IsOpen()) {
        return DataStatus::Fail(DataError::Io, "Cannot read the sessions: no measurement file is open");
    }
    // Records are stored in time order within a session, so the first and last by id are the first and
    // last in time; readers and tags are listed in the order they first appear.
    Statement query(
        m_db, "SELECT s.id, s.started, s.started_unix, count(m.id), "
              "(SELECT time FROM measurements WHERE session_id = s.id ORDER BY id LIMIT 1), "
              "(SELECT time FROM measurements WHERE session_id = s.id ORDER BY id DESC LIMIT 1), "
              "(SELECT group_concat(reader, ',') FROM (SELECT reader, min(id) AS f FROM measurements "
              " WHERE session_id = s.id GROUP BY reader ORDER BY f)), "
              "(SELECT group_concat(tag_uid, ',') FROM (SELECT tag_uid, min(id) AS f FROM measurements "
              " WHERE session_id = s.id GROUP BY tag_uid ORDER BY f)), "
              "s.program, s.port, s.reader, s.name "
              "FROM sessions s LEFT JOIN measurements m ON m.session_id = s.id GROUP BY s.id ORDER BY s.id");
    if (query.PrepareCode() != SQLITE_OK) {
        return Failure(kAction, query.PrepareCode());
    }
    int code;
    while ((code = sqlite3_step(query.Get())) == SQLITE_ROW) {
        SessionSummary summary;
        summary.session.id = sqlite3_column_int64(query.Get(), 0);
        summary.session.started = ColumnText(query.Get(), 1);
        summary.session.startedUnixTime = sqlite3_column_int64(query.Get(), 2);
        summary.session.count = sqlite3_column_int64(query.Get(), 3);
        summary.firstTime = ColumnText(query.Get(), 4);
        summary.lastTime = ColumnText(query.Get(), 5);
        summary.readers = ColumnText(query.Get(), 6);
        summary.tags = ColumnText(query.Get(), 7);
        // These come from the session row and name the port and reader it began with, while
        // readers above is gathered from the records and can name several.
        ReadSessionStart(query.Get(), 8, summary.session);
        summaries.push_back(std::move(summary));
    }
    return code == SQLITE_DONE ? DataStatus() : Failure(kAction, code);
}

// Copies each row into a record of its own, as the views in a row end with the next step. If
// reading fails partway, the list keeps what was read so far, so the status has to be checked
// before using it.
DataStatus MeasurementStore::Records(std::vector<MeasurementRecord>& records, int64_t session) const {
    records.clear();
    RecordRange range;
    range.session = session;
    return ForEachRecord(range, [&records](const MeasurementRow& row) {
        MeasurementRecord record;
        record.id = row.id;
        record.session = row.session;
        record.unixTime = row.unixTime;
        record.time = std::string(row.time);
        record.tagUid = std::string(row.tagUid);
        record.celsius = row.celsius;
        record.failure = std::string(row.failure);
        record.rawSample = row.rawSample;
        record.loadTimeMs = row.loadTimeMs;
        record.reader = std::string(row.reader);
        record.port = std::string(row.port);
        records.push_back(std::move(record));
        return true;
    });
}
