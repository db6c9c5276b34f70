/*
 * Keeps a queue of messages to publish, one row per measurement and destination, in a table inside
 * the measurement database. Add stores a row without a publishing time, Next reads such rows in
 * record order, and MarkPublished fills in the time, which takes the row out of Next and
 * CountPending. Published rows stay, so adding the same record again does not queue it twice. Open
 * has to succeed first; until then the queue functions fail with a message. One mutex guards the
 * connection, so Close cannot take it away in the middle of a call.
 */
#include "PublishOutbox.h"

#include "SqliteFile.h"

#include <sqlite3.h>

namespace {

// Added beside the measurement tables of any schema version: the measurements stay readable by every
// version, and a version that does not publish leaves the marks alone.
constexpr const char* kCreateMarks = R"sql(
CREATE TABLE IF NOT EXISTS publish_marks (
    record_id INTEGER NOT NULL REFERENCES measurements(id),
    destination TEXT NOT NULL,
    topic TEXT NOT NULL,
    payload TEXT NOT NULL,
    state_topic TEXT NOT NULL,
    published_unix INTEGER,
    PRIMARY KEY (destination, record_id)
);
CREATE INDEX IF NOT EXISTS publish_marks_waiting ON publish_marks(destination, record_id)
    WHERE published_unix IS NULL;
)sql";

constexpr int kBusyTimeoutMs = 5000;

using SqliteFile::ColumnText;
using SqliteFile::Statement;

} // namespace

PublishOutbox::PublishOutbox() = default;

PublishOutbox::~PublishOutbox() {
    Close();
}

// May be called repeatedly or before any Open, since SQLite ignores a null handle.
void PublishOutbox::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Takes no lock, so callers must already hold m_mutex. It needs the connection that failed, so it
// has to run before m_db is closed.
DataStatus PublishOutbox::Failure(const char* action, int code) const {
    return SqliteFile::Failure(m_db, m_path, std::string(action) + " " + m_path + ": ", code);
}

DataStatus PublishOutbox::Open(const std::string& path, const std::string& destination) {
    // Must come before the lock below: Close takes the same mutex, which is not recursive, and
    // would block forever.
    Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = path;
    m_destination = destination;
    constexpr const char* kAction = "Cannot keep the publish marks in";
    // No CREATE: the measurement store makes the file whole; a missing one is not made half here.
    if (DataStatus opened = SqliteFile::OpenExisting(path, SQLITE_OPEN_FULLMUTEX, kBusyTimeoutMs,
                                                     std::string(kAction) + " " + path + ": ", m_db);
        !opened) {
        return opened;
    }
    // NORMAL syncs less often than FULL. In WAL mode a commit made just before a power cut may be
    // lost while the file stays consistent; a published mark lost that way leaves its row waiting,
    // and Next returns it again.
    int code = sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK) {
        Statement tables(m_db,
                         "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'measurements'");
        // A count always yields one row, so SQLITE_ROW is the good outcome here and a missing
        // table shows as the value 0.
        code = tables.PrepareCode() == SQLITE_OK ? sqlite3_step(tables.Get()) : tables.PrepareCode();
        if (code == SQLITE_ROW && sqlite3_column_int(tables.Get(), 0) != 1) {
            DataStatus status =
                DataStatus::Fail(DataError::ForeignSchema,
                                 std::string(kAction) + " " + path + ": it holds no measurement history");
            // The statement above still exists at this point. sqlite3_close_v2 accepts that and
            // frees the connection once the last statement is finalized, where sqlite3_close would
            // refuse with SQLITE_BUSY.
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            return status;
        }
        // Turns the expected row into SQLITE_OK, the one value with which the next step goes on.
        code = code == SQLITE_ROW ? SQLITE_OK : code;
    }
    if (code == SQLITE_OK) {
        // IMMEDIATE takes the write lock at the start, so two programs opening the file together
        // queue up here instead of colliding halfway. Table and index then appear together or not
        // at all.
        code = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_exec(m_db, kCreateMarks, nullptr, nullptr, nullptr);
            code = code == SQLITE_OK ? sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) : code;
            if (code != SQLITE_OK) {
                // The result is ignored on purpose: code keeps the first error, which is the one
                // to report.
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
    }
    if (code != SQLITE_OK) {
        // The message is made before the connection is closed, because Failure reads from it.
        DataStatus status = Failure(kAction, code);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return status;
    }
    return {};
}

DataStatus PublishOutbox::Add(const Entry& entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    constexpr const char* kAction = "Cannot mark the measurement for publishing in";
    if (m_db == nullptr) {
        return DataStatus::Fail(DataError::Io,
                                "Cannot mark the measurement for publishing: no history is open");
    }
    // The primary key is destination and record id, so a second Add of a record changes nothing
    // and still succeeds. The first topic and payload stay, and so does a publishing time already
    // set.
    Statement insert(m_db, "INSERT OR IGNORE INTO publish_marks(record_id, destination, topic, payload, "
                           "state_topic) VALUES(?, ?, ?, ?, ?)");
    if (insert.PrepareCode() != SQLITE_OK) {
        return Failure(kAction, insert.PrepareCode());
    }
    sqlite3_bind_int64(insert.Get(), 1, entry.recordId);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text, and -1 lets it find the end at
    // the first zero byte.
    sqlite3_bind_text(insert.Get(), 2, m_destination.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.Get(), 3, entry.topic.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.Get(), 4, entry.payload.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.Get(), 5, entry.stateTopic.c_str(), -1, SQLITE_TRANSIENT);
    const int code = sqlite3_step(insert.Get());
    return code == SQLITE_DONE ? DataStatus() : Failure(kAction, code);
}

// Reads in batches: the caller passes the last id it got as afterId. With 4, 7 and 9 waiting,
// afterId 4 and limit 1 give 7. Rows do not leave the queue by being read, so without
// MarkPublished a new pass from a lower id returns them again.
DataStatus PublishOutbox::Next(int64_t afterId, size_t limit, std::vector<Entry>& entries) {
    std::lock_guard<std::mutex> lock(m_mutex);
    constexpr const char* kAction = "Cannot read the publish marks of";
    entries.clear();
    if (m_db == nullptr) {
        return DataStatus::Fail(DataError::Io, "Cannot read the publish marks: no history is open");
    }
    // The condition on published_unix matches that of the index publish_marks_waiting, which lets
    // SQLite search the waiting rows alone, already in record order.
    Statement query(m_db,
                    "SELECT record_id, topic, payload, state_topic FROM publish_marks WHERE destination = ? "
                    "AND published_unix IS NULL AND record_id > ? ORDER BY record_id LIMIT ?");
    if (query.PrepareCode() != SQLITE_OK) {
        return Failure(kAction, query.PrepareCode());
    }
    sqlite3_bind_text(query.Get(), 1, m_destination.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(query.Get(), 2, afterId);
    // A limit of 0 gives no entries. SQLite takes a negative limit as none at all, which is what
    // the largest 64-bit size_t turns into here.
    sqlite3_bind_int64(query.Get(), 3, static_cast<sqlite3_int64>(limit));
    int code;
    while ((code = sqlite3_step(query.Get())) == SQLITE_ROW) {
        Entry entry;
        entry.recordId = sqlite3_column_int64(query.Get(), 0);
        entry.topic = ColumnText(query.Get(), 1);
        entry.payload = ColumnText(query.Get(), 2);
        entry.stateTopic = ColumnText(query.Get(), 3);
        entries.push_back(std::move(entry));
    }
    // The loop also ends on an error, and entries then still holds the rows read before it.
    return code == SQLITE_DONE ? DataStatus() : Failure(kAction, code);
}

DataStatus PublishOutbox::MarkPublished(int64_t recordId, int64_t unixTime) {
    std::lock_guard<std::mutex> lock(m_mutex);
    constexpr const char* kAction = "Cannot mark the measurement as published in";
    if (m_db == nullptr) {
        return DataStatus::Fail(DataError::Io,
                                "Cannot mark the measurement as published: no history is open");
    }
    // Marking a record again replaces its time. An id with no row for this destination changes
    // nothing and is still reported as success, because the step ends with SQLITE_DONE either way.
    Statement update(m_db,
                     "UPDATE publish_marks SET published_unix = ? WHERE destination = ? AND record_id = ?");
    if (update.PrepareCode() != SQLITE_OK) {
        return Failure(kAction, update.PrepareCode());
    }
    sqlite3_bind_int64(update.Get(), 1, unixTime);
    sqlite3_bind_text(update.Get(), 2, m_destination.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(update.Get(), 3, recordId);
    const int code = sqlite3_step(update.Get());
    return code == SQLITE_DONE ? DataStatus() : Failure(kAction, code);
}

DataStatus PublishOutbox::CountPending(int64_t& count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set before any check, so the caller reads 0 and no stale number after a failure.
    count = 0;
    if (m_db == nullptr) {
        return DataStatus::Fail(DataError::Io, "Cannot read the publish marks: no history is open");
    }
    Statement query(m_db,
                    "SELECT count(*) FROM publish_marks WHERE destination = ? AND published_unix IS NULL");
    if (query.PrepareCode() != SQLITE_OK) {
        return Failure("Cannot read the publish marks of", query.PrepareCode());
    }
    sqlite3_bind_text(query.Get(), 1, m_destination.c_str(), -1, SQLITE_TRANSIENT);
    const int code = sqlite3_step(query.Get());
    // A count gives a row even when nothing is waiting, so unlike in Add and MarkPublished,
    // anything but SQLITE_ROW is a failure.
    if (code != SQLITE_ROW) {
        return Failure("Cannot read the publish marks of", code);
    }
    count = sqlite3_column_int64(query.Get(), 0);
    return {};
}
