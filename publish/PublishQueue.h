#pragma once

#include "PublishOutbox.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// What waits to be published, oldest first, until the broker acknowledged it. The producer adds; the
// publishing thread reads and marks.
class PublishQueue {
public:
    using Entry = PublishOutbox::Entry;

    virtual ~PublishQueue() = default;
    // False with the reason when the message cannot be kept.
    virtual bool Add(const Entry& entry, std::string& error) = 0;
    virtual bool Next(int64_t afterId, size_t limit, std::vector<Entry>& entries, std::string& error) = 0;
    virtual bool MarkPublished(int64_t id, std::string& error) = 0;
    virtual int64_t Pending() = 0;
};

// Kept in the measurement history: survives the program, so the next run publishes what this one could
// not. Entry ids are the records' ids.
class HistoryPublishQueue : public PublishQueue {
public:
    explicit HistoryPublishQueue(PublishOutbox& outbox) : m_outbox(outbox) {}
    bool Add(const Entry& entry, std::string& error) override;
    bool Next(int64_t afterId, size_t limit, std::vector<Entry>& entries, std::string& error) override;
    bool MarkPublished(int64_t id, std::string& error) override;
    int64_t Pending() override;

private:
    PublishOutbox& m_outbox;
};

// Kept in memory only (events that are not stored, measurements of a run without a history): gives up
// the oldest past its bound and counts them as lost. Entry ids are given here, in order of Add.
class MemoryPublishQueue : public PublishQueue {
public:
    explicit MemoryPublishQueue(size_t capacity = 10000) : m_capacity(capacity) {}
    bool Add(const Entry& entry, std::string& error) override;
    bool Next(int64_t afterId, size_t limit, std::vector<Entry>& entries, std::string& error) override;
    bool MarkPublished(int64_t id, std::string& error) override;
    int64_t Pending() override;
    size_t Dropped() const;

private:
    mutable std::mutex m_mutex;
    size_t m_capacity;
    std::deque<Entry> m_waiting; // ascending ids
    int64_t m_nextId = 1;
    size_t m_dropped = 0;
};
