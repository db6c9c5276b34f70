#pragma once

#include "DataStatus.h"
#include "MeasurementRecord.h"
#include "MeasurementStore.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// The measurement store with the records it could not take yet. A record that cannot be written now (the
// file held by another program, a full disk, a file that could not be opened) waits here in memory and is
// written, in order and before any later record, at the next chance: the next record to store, or Flush
// (the last one when the program ends). At most `capacity` records wait; past that the oldest waiting one
// is given up and counted as lost. What still waits when the program ends is lost as well, and the
// program says so. The window and tempmon-cli share it; one thread uses it at a time.
class StoreBacklog {
public:
    static constexpr size_t kDefaultCapacity = 10000;

    // A record written after it had to wait, with the key its caller gave it.
    struct Late {
        int64_t key = 0;
        MeasurementRecord record; // with its id and session
    };

    // What one attempt did.
    struct Outcome {
        DataStatus status;       // why records still wait (or the last refused record); Ok otherwise
        int64_t storedId = 0;    // the new record's id; 0 while it waits
        std::vector<Late> late;  // earlier records this attempt wrote, in order
        size_t dropped = 0;      // oldest records this attempt gave up to stay within the bound
        bool fellBehind = false; // nothing waited before this attempt and something waits now
        bool caughtUp = false;   // something waited before this attempt and nothing waits now
    };

    explicit StoreBacklog(size_t capacity = kDefaultCapacity);

    // Names the file without opening it: the first attempt opens it (and creates a missing one).
    void SetPath(const std::string& path, int busyTimeoutMs = MeasurementStore::kDefaultBusyTimeoutMs);
    // Names the file and opens it. After a failure that may pass (MayPass) the next attempt opens it.
    DataStatus Open(const std::string& path, int busyTimeoutMs = MeasurementStore::kDefaultBusyTimeoutMs);
    // How long the next attempts wait for another program's commit (a longer wait for the last one).
    void SetBusyTimeout(int busyTimeoutMs);
    // Every record written from now on gets its publish mark for `destination` in the same transaction,
    // made from the stored record and the key its caller gave it; a record that waits gets it when it is
    // written.
    using MarkMaker = std::function<PublishOutbox::Entry(const MeasurementRecord& stored, int64_t key)>;
    void MarkForPublishing(const std::string& destination, MarkMaker entryFor);
    // Failures after which a later attempt may succeed: another program writing, a full disk.
    static bool MayPass(const DataStatus& status);

    // Stores the record after the ones that wait, or keeps it waiting. Its time is filled in now when
    // empty, so that what is printed and what is stored later agree.
    Outcome Store(MeasurementRecord record, int64_t key = 0);
    // Writes what waits, without a new record.
    Outcome Flush();

    size_t Waiting() const { return m_waiting.size(); }
    // Keys of the waiting records, oldest first.
    std::vector<int64_t> WaitingKeys() const;
    // Records given up over the whole run: past the bound, or refused by the store as malformed.
    size_t Lost() const { return m_lost; }
    size_t Capacity() const { return m_capacity; }
    const std::string& Path() const { return m_path; }

    MeasurementStore& Store() { return m_store; }
    const MeasurementStore& Store() const { return m_store; }

private:
    struct Entry {
        uint64_t sequence = 0;
        int64_t key = 0;
        MeasurementRecord record;
    };
    Outcome Drain(uint64_t newSequence);

    MeasurementStore m_store;
    std::string m_path;
    int m_busyTimeoutMs = MeasurementStore::kDefaultBusyTimeoutMs;
    std::string m_markDestination;
    MarkMaker m_markEntry;
    size_t m_capacity;
    std::deque<Entry> m_waiting;
    uint64_t m_nextSequence = 1;
    size_t m_lost = 0;
};
