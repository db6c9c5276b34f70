/*
 * Implements the queue in two ways: one passes calls to an outbox and turns its status into a bool
 * and a text, the other keeps entries in a deque under a mutex. The deque stays sorted because ids
 * only grow, which lets reading and marking use binary search.
 */
#include "PublishQueue.h"

#include <algorithm>
#include <ctime>

bool HistoryPublishQueue::Add(const Entry& entry, std::string& error) {
    const DataStatus status = m_outbox.Add(entry);
    error = status ? std::string() : status.Message();
    return static_cast<bool>(status);
}

bool HistoryPublishQueue::Next(int64_t afterId, size_t limit, std::vector<Entry>& entries,
                               std::string& error) {
    const DataStatus status = m_outbox.Next(afterId, limit, entries);
    error = status ? std::string() : status.Message();
    return static_cast<bool>(status);
}

bool HistoryPublishQueue::MarkPublished(int64_t id, std::string& error) {
    const DataStatus status = m_outbox.MarkPublished(id, std::time(nullptr));
    error = status ? std::string() : status.Message();
    return static_cast<bool>(status);
}

// An outbox that cannot be counted gives -1, so that a failure is not taken for an empty queue.
int64_t HistoryPublishQueue::Pending() {
    int64_t count = 0;
    return m_outbox.CountPending(count) ? count : -1;
}

bool MemoryPublishQueue::Add(const Entry& entry, std::string&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry kept = entry;
    kept.recordId = m_nextId++;
    m_waiting.push_back(std::move(kept));
    // With a capacity of 3, adding id 4 drops id 1. Dropped ids are not given out again.
    while (m_waiting.size() > m_capacity) {
        m_waiting.pop_front();
        ++m_dropped;
    }
    return true;
}

bool MemoryPublishQueue::Next(int64_t afterId, size_t limit, std::vector<Entry>& entries, std::string&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    entries.clear();
    // Finds the first id above `afterId`, even if that entry itself is gone.
    auto it = std::upper_bound(m_waiting.begin(), m_waiting.end(), afterId,
                               [](int64_t id, const Entry& entry) { return id < entry.recordId; });
    for (; it != m_waiting.end() && entries.size() < limit; ++it) {
        entries.push_back(*it);
    }
    return true;
}

bool MemoryPublishQueue::MarkPublished(int64_t id, std::string&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::lower_bound(m_waiting.begin(), m_waiting.end(), id,
                               [](const Entry& entry, int64_t wanted) { return entry.recordId < wanted; });
    // An entry may have been dropped while its acknowledgement was on the way; that still counts
    // as success.
    if (it != m_waiting.end() && it->recordId == id) {
        m_waiting.erase(it);
    }
    return true;
}

int64_t MemoryPublishQueue::Pending() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int64_t>(m_waiting.size());
}

size_t MemoryPublishQueue::Dropped() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}
