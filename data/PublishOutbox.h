#pragma once

#include "DataStatus.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

// The publish marks of the measurement history: for each record a run was to publish, its message and
// whether the broker acknowledged it. A table of its own beside the measurements (added to a history
// file of any version when first needed; programs that do not publish never look at it), written over a
// connection of its own so that the publishing thread never waits for the measuring one. What is not
// acknowledged when a run ends, or is killed, is published by the next run to the same destination.
// Safe to use from several threads.
class PublishOutbox {
public:
    struct Entry {
        int64_t recordId = 0;
        std::string topic;      // below the destination's prefix, e.g. "E03E48201A2B3C4D/measurement"
        std::string payload;    // the JSON object
        std::string stateTopic; // where the same payload goes retained; empty for none
    };

    PublishOutbox();
    ~PublishOutbox();
    PublishOutbox(const PublishOutbox&) = delete;
    PublishOutbox& operator=(const PublishOutbox&) = delete;

    // Opens the history file (which the measurement store has made) for the destination's marks.
    DataStatus Open(const std::string& path, const std::string& destination);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }

    // Marks a record stored earlier as still to be published with this message. A record stored now gets
    // its mark with it, in one transaction (MeasurementStore::Append with a PublishMarking).
    DataStatus Add(const Entry& entry);
    // Records not acknowledged yet with an id above `afterId`, oldest first, at most `limit`.
    DataStatus Next(int64_t afterId, size_t limit, std::vector<Entry>& entries);
    DataStatus MarkPublished(int64_t recordId, int64_t unixTime);
    DataStatus CountPending(int64_t& count);

private:
    DataStatus Failure(const char* action, int code) const;

    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    std::string m_path;
    std::string m_destination;
};
