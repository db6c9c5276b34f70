#pragma once

#include "DataStatus.h"
#include "MeasurementRecord.h"
#include "PublishOutbox.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One stored record as it is read: the texts point into the store's current row and are valid only while
// the visitor runs, so reading a history of any size allocates nothing per row.
struct MeasurementRow {
    int64_t id = 0;
    int64_t session = 0;
    int64_t unixTime = 0;
    std::string_view time;
    std::string_view tagUid;
    std::optional<double> celsius;
    std::string_view failure;
    std::optional<int> rawSample;
    int loadTimeMs = 0;
    std::string_view reader;
    std::string_view port;
};

// Which records a read visits: one session or all, stored within [sinceUnixTime, untilUnixTime].
struct RecordRange {
    int64_t session = 0; // MeasurementStore::kAllSessions
    int64_t sinceUnixTime = std::numeric_limits<int64_t>::min();
    int64_t untilUnixTime = std::numeric_limits<int64_t>::max();
};

// A session with what its records hold, for a listing.
struct SessionSummary {
    MeasurementSession session;
    std::string firstTime; // empty without records
    std::string lastTime;
    std::string readers; // distinct, comma-separated, in the order first seen
    std::string tags;
};

// A session as a user gives it: by number or by name. A text of digits alone is a session number, even
// when some session's name is those digits (that session is reached by its own number), so that a
// number in a script never comes to mean another session once someone names one.
struct SessionMatch {
    bool byNumber = false;  // the text is digits alone
    int64_t session = 0;    // the session meant; 0: the file holds none such
    int64_t namedAlike = 0; // by number: the session whose name is the same text, 0 without one
};

// A record's publish mark (PublishOutbox), written in the record's own transaction: made from the stored
// record, whose id and session are given by then, for the destination named.
struct PublishMarking {
    std::string destination;
    std::function<PublishOutbox::Entry(const MeasurementRecord& stored)> entryFor;
};

// The measurement history in an SQLite file. Every Append is its own committed transaction in WAL mode,
// so a killed program loses at most the record in flight and never damages earlier ones. The first
// Append of a store starts a new session (or continues the one named by NameSession), which records the
// program and the record's port and reader. One thread uses a store at a time; other programs may use the
// same file, waiting up to the busy timeout for each other's commits. A file of schema version 1 is
// updated to version 2 when opened, in one transaction.
class MeasurementStore {
public:
    static constexpr const char* kPathVariable = "TEMPMON_MEASUREMENTS_DB";
    static constexpr int kSchemaVersion = 2;
    static constexpr int kDefaultBusyTimeoutMs = 1000;
    static constexpr int64_t kAllSessions = 0;

    // $TEMPMON_MEASUREMENTS_DB, else $XDG_DATA_HOME/tempmon/measurements.sqlite3, else
    // ~/.local/share/tempmon/measurements.sqlite3.
    static std::string DefaultPath();

    MeasurementStore();
    ~MeasurementStore();
    MeasurementStore(const MeasurementStore&) = delete;
    MeasurementStore& operator=(const MeasurementStore&) = delete;

    // Opens or creates the file (and its folder); on failure the store stays closed. A new file is made
    // whole under a temporary name beside it and then put in place, so that no program ever opens a file
    // that is still being made.
    DataStatus Open(const std::string& path, int busyTimeoutMs = kDefaultBusyTimeoutMs);
    // How long the next commits wait for another program's.
    void SetBusyTimeout(int busyTimeoutMs);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    const std::string& Path() const { return m_path; }

    // Stores the record and fills in its id, session and (when empty) time; with `marking`, its publish
    // mark too, in the same transaction, so that both are kept or neither. On failure nothing is stored
    // and the store stays usable for the next record.
    DataStatus Append(MeasurementRecord& record, const PublishMarking* marking = nullptr);
    // This run's session: 0 until the first record is stored.
    int64_t CurrentSession() const { return m_session; }

    // What the sessions this store starts say made them ("window", "cli"); empty leaves it unknown.
    void SetProgram(const std::string& program) { m_program = program; }
    // Names this run's session. Before its first record: the run's records go to the session of that
    // name, made by the first record when there is none. Afterwards: the run's own session takes the
    // name, unless another session has it (DataError::Exists). A name is 1 to 100 bytes of text without
    // control characters and not only blanks (DataError::BadInput).
    DataStatus NameSession(const std::string& name);
    // What is wrong with a session name, or empty for a good one.
    static std::string SessionNameProblem(const std::string& name);
    const std::string& SessionName() const { return m_sessionName; }

    // Every session with its number of records, counted in one grouped pass over the session index.
    DataStatus Sessions(std::vector<MeasurementSession>& sessions) const;
    DataStatus SessionSummaries(std::vector<SessionSummary>& summaries) const;
    // The session a number or a name means (SessionMatch); no such session is no failure.
    DataStatus FindSession(const std::string& numberOrName, SessionMatch& match) const;
    // The records of one session, or of all, in the order they were stored.
    DataStatus Records(std::vector<MeasurementRecord>& records, int64_t session = kAllSessions) const;

    // Visits the records of the range in the order they were stored, one row at a time; a visitor that
    // returns false stops the read (which still succeeds). One session is read through the session
    // index, never by scanning the table.
    using RowVisitor = std::function<bool(const MeasurementRow&)>;
    DataStatus ForEachRecord(const RecordRange& range, const RowVisitor& visit) const;
    // Only time and value (none for a failure) of one session's records, for a plot.
    using PointVisitor = std::function<bool(int64_t unixTime, std::optional<double> celsius)>;
    DataStatus ForEachPoint(int64_t session, const PointVisitor& visit) const;
    // The earliest and latest time of one session's records; false without records.
    DataStatus TimeSpan(int64_t session, int64_t& first, int64_t& last, bool& any) const;
    // Changes whenever another connection (another program) commits to the file, and on every Open; the
    // same value means a listing read earlier still holds, apart from this store's own records.
    uint64_t OthersChangeMark() const;
    // How SQLite runs the read of a range (EXPLAIN QUERY PLAN, one step a line), so that a test sees
    // which index it uses.
    std::string QueryPlan(const RecordRange& range) const;

private:
    DataStatus CreateInPlace();
    DataStatus CheckOrCreateSchema();
    std::string UpdatePrefix(int fromVersion) const;
    DataStatus UpdateSchema(int fromVersion);
    int SplitVersion1Readers();
    DataStatus StartSession(const MeasurementRecord& record, int64_t& session);
    DataStatus InsertMark(const MeasurementRecord& stored, const PublishMarking& marking);
    DataStatus SwitchToWal();
    DataStatus Failure(const char* action, int code) const;
    DataStatus Execute(const char* action, const char* sql);
    DataStatus Insert(MeasurementRecord& record);
    DataStatus PrepareReads();
    sqlite3_stmt* BindRange(const RecordRange& range) const;

    std::string m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insertSession = nullptr;
    sqlite3_stmt* m_insertRecord = nullptr;
    sqlite3_stmt* m_findSession = nullptr;
    sqlite3_stmt* m_insertMark = nullptr; // prepared at the first mark: its table comes with publishing
    sqlite3_stmt* m_allRecords = nullptr;
    sqlite3_stmt* m_sessionRecords = nullptr;
    sqlite3_stmt* m_sessionPoints = nullptr;
    int64_t m_session = 0;
    std::string m_program;
    std::string m_sessionName;
    uint64_t m_openCount = 0;
    int m_busyTimeoutMs = kDefaultBusyTimeoutMs;
};
