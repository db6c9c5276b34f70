/*
 * Puts each new record at the back of a queue and then writes the queue from the front, so a
 * record can never overtake an older one. Store and Flush both go through Drain, which opens the
 * store if needed, appends until the queue is empty or a write fails, and reports what it wrote.
 * Sequence numbers tell the record just handed in from those that waited. The members are shared
 * without a lock.
 */
#include "StoreBacklog.h"

#include "IsoTime.h"

// At least one, because Store queues the new record before writing it: with a capacity of 0 it
// would be given up before any attempt.
StoreBacklog::StoreBacklog(size_t capacity) : m_capacity(capacity > 0 ? capacity : 1) {}

void StoreBacklog::SetPath(const std::string& path, int busyTimeoutMs) {
    m_path = path;
    m_busyTimeoutMs = busyTimeoutMs;
}

DataStatus StoreBacklog::Open(const std::string& path, int busyTimeoutMs) {
    // Remembered before opening, so that Drain can try the same file again if this open fails.
    SetPath(path, busyTimeoutMs);
    return m_store.Open(path, busyTimeoutMs);
}

void StoreBacklog::SetBusyTimeout(int busyTimeoutMs) {
    m_busyTimeoutMs = busyTimeoutMs;
    m_store.SetBusyTimeout(busyTimeoutMs);
}

// An empty entryFor turns the marks off, since Drain tests the function and not the destination.
void StoreBacklog::MarkForPublishing(const std::string& destination, MarkMaker entryFor) {
    m_markDestination = destination;
    m_markEntry = std::move(entryFor);
}

bool StoreBacklog::MayPass(const DataStatus& status) {
    return status.Error() == DataError::Locked || status.Error() == DataError::DiskFull;
}

StoreBacklog::Outcome StoreBacklog::Store(MeasurementRecord record, int64_t key) {
    if (record.time.empty()) {
        record.time = IsoTime::Local(record.unixTime);
    }
    // Taken before the new record joins the queue, which would otherwise always look behind.
    const bool wasBehind = !m_waiting.empty();
    const uint64_t sequence = m_nextSequence++;
    m_waiting.push_back({sequence, key, std::move(record)});
    size_t dropped = 0;
    // The oldest goes first and the new record is at the back, so it is not the one given up. With
    // a capacity of 2 and two waiting, a third pushes out the first: dropped is 1 and m_lost grows
    // by 1.
    while (m_waiting.size() > m_capacity) {
        m_waiting.pop_front();
        ++dropped;
        ++m_lost;
    }
    Outcome outcome = Drain(sequence);
    outcome.dropped = dropped;
    outcome.fellBehind = !wasBehind && !m_waiting.empty();
    outcome.caughtUp = wasBehind && m_waiting.empty();
    return outcome;
}

StoreBacklog::Outcome StoreBacklog::Flush() {
    const bool wasBehind = !m_waiting.empty();
    // Sequences start at 1, so 0 matches no record and each one written is reported as late.
    Outcome outcome = Drain(0);
    outcome.caughtUp = wasBehind && m_waiting.empty();
    return outcome;
}

std::vector<int64_t> StoreBacklog::WaitingKeys() const {
    std::vector<int64_t> keys;
    keys.reserve(m_waiting.size());
    for (const Entry& entry : m_waiting) {
        keys.push_back(entry.key);
    }
    return keys;
}

StoreBacklog::Outcome StoreBacklog::Drain(uint64_t newSequence) {
    Outcome outcome;
    if (m_waiting.empty()) {
        return outcome;
    }
    // Tried again at each attempt while the store is closed; a failure leaves the whole queue as
    // it was.
    if (!m_store.IsOpen()) {
        if (m_path.empty()) {
            outcome.status =
                DataStatus::Fail(DataError::Io, "Cannot store the measurement: no measurement file is open");
            return outcome;
        }
        outcome.status = m_store.Open(m_path, m_busyTimeoutMs);
        if (!outcome.status) {
            return outcome;
        }
    }
    while (!m_waiting.empty()) {
        // A reference into the queue, valid until pop_front; the record may be moved out only
        // after Append has succeeded, as a failed one must be tried again whole.
        Entry& entry = m_waiting.front();
        PublishMarking marking;
        if (m_markEntry) {
            marking.destination = m_markDestination;
            marking.entryFor = [this, key = entry.key](const MeasurementRecord& stored) {
                return m_markEntry(stored, key);
            };
        }
        const DataStatus stored = m_store.Append(entry.record, m_markEntry ? &marking : nullptr);
        // The refusal stays in the outcome while the loop goes on, unless a later failure in the
        // same drain replaces it.
        if (stored.Error() == DataError::BadInput) {
            // A record the store can never take must not hold up the ones behind it.
            outcome.status = stored;
            ++m_lost;
            m_waiting.pop_front();
            continue;
        }
        // The record stays at the front and the loop stops, since writing the next one would break
        // the order.
        if (!stored) {
            outcome.status = stored;
            break;
        }
        // The id is read after Append, from the queued record itself. Only the record Store has
        // just queued sets storedId; the others go back to the caller with their keys.
        if (entry.sequence == newSequence) {
            outcome.storedId = entry.record.id;
        } else {
            outcome.late.push_back({entry.key, std::move(entry.record)});
        }
        m_waiting.pop_front();
    }
    if (m_waiting.empty() && outcome.status.Error() != DataError::BadInput) {
        outcome.status = DataStatus();
    }
    return outcome;
}
