#pragma once

#include "DataStatus.h"
#include "MeasurementRecord.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The measurement history in an SQLite file. Every Append is its own committed transaction in WAL mode,
// so a killed program loses at most the record in flight and never damages earlier ones. The first
// Append of a store starts a new session. One thread uses a store at a time; other programs may use the
// same file, waiting up to the busy timeout for each other's commits.
class MeasurementStore {
public:
    static constexpr const char* kPathVariable = "TEMPMON_MEASUREMENTS_DB";
    static constexpr int kSchemaVersion = 1;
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

    // Stores the record and fills in its id, session and (when empty) time. On failure nothing is stored
    // and the store stays usable for the next record.
    DataStatus Append(MeasurementRecord& record);
    // This run's session: 0 until the first record is stored.
    int64_t CurrentSession() const { return m_session; }

    DataStatus Sessions(std::vector<MeasurementSession>& sessions) const;
    // The records of one session, or of all, in the order they were stored.
    DataStatus Records(std::vector<MeasurementRecord>& records, int64_t session = kAllSessions) const;

private:
    DataStatus CreateInPlace();
    DataStatus CheckOrCreateSchema();
    DataStatus SwitchToWal();
    DataStatus Failure(const char* action, int code) const;
    DataStatus Execute(const char* action, const char* sql);
    DataStatus Insert(MeasurementRecord& record);

    std::string m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insertSession = nullptr;
    sqlite3_stmt* m_insertRecord = nullptr;
    int64_t m_session = 0;
    int m_busyTimeoutMs = kDefaultBusyTimeoutMs;
};
