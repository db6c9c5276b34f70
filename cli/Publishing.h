#pragma once

#include "Commands.h"
#include "MqttPublisher.h"
#include "Output.h"
#include "PublishOutbox.h"
#include "PublishQueue.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct MeasurementRecord;

// The run's publishing: checks the options before anything is measured, connects, queues each
// measurement (in the history when the run stores, else in memory) and says when publishing falls
// behind and when it caught up. Texts from the publishing thread are printed by the run's own thread
// (Report), so output lines stay whole.
class RunPublishing {
public:
    explicit RunPublishing(Output& output);
    ~RunPublishing();

    bool Enabled() const { return m_publisher != nullptr; }

    // Checks the URL and the credentials; a failure is a usage error (exit 2), before any reader is
    // opened. Returns kExitOk when publishing is off or set up.
    int Prepare(const PublishOptions& options);
    // Opens the queue and connects. `historyPath` empty: the queue is kept in memory. Returns kExitOk,
    // or the exit code of a failure that trying again cannot mend (credentials, TLS).
    int Start(const std::string& historyPath);

    // Where the publish marks of stored measurements are kept in the history (the broker URL); empty when
    // publishing is off or the queue is kept in memory.
    std::string HistoryDestination() const;
    // The queue entry of a measurement with its JSON object (the payload): its topics and message.
    static PublishQueue::Entry MeasurementEntry(const MeasurementRecord& record,
                                                const nlohmann::json& payload);
    // A measurement to publish: when the run does not store, it is queued now; a stored one (`record.id`
    // given) got its mark with it in the history (StoreBacklog::MarkForPublishing), and the publishing
    // thread is woken for it.
    void Measurement(const MeasurementRecord& record, const nlohmann::json& payload);
    // Queues an inventory event of a tag that was found.
    void Inventory(const std::string& uid, const nlohmann::json& payload);
    // Prints what the publishing thread has to say.
    void Report();
    // Waits a little for what waits, disconnects and says what is left. Returns the exit code the run
    // must end with at least (kExitFailure when measurements kept only in memory were not published).
    int Finish(int waitMs);

    static constexpr int kConnectWaitMs = 5000;
    static constexpr int kFinishWaitMs = 5000;
    static constexpr int kInterruptedFinishWaitMs = 1000;

private:
    void Queue(const std::string& uid, const char* kind, const nlohmann::json& payload, int64_t recordId,
               bool state);
    void Say(const char* event, const std::string& text, nlohmann::json fields);

    Output& m_output;
    MqttPublisher::Settings m_settings;
    std::string m_url;
    PublishOutbox m_outbox;
    std::unique_ptr<PublishQueue> m_queue;
    std::unique_ptr<MqttPublisher> m_publisher;
    bool m_inMemory = false;
    std::mutex m_mutex;
    std::vector<MqttPublisher::Event> m_events;
};
