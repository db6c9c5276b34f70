/*
 * Carries measurements and inventory events from the run to an MQTT broker. Prepare turns the
 * options into settings, Start picks the queue and connects, and Finish stops the publisher and
 * counts what is left, so they have to be called in that order. Entries pass from the run's thread
 * through m_queue to the publisher; events come back through m_events, which both threads touch
 * under m_mutex, and Report prints them. With publishing off m_publisher stays null, and Queue,
 * Measurement and Finish return at once.
 */
#include "Publishing.h"

#include "ExitCode.h"
#include "MeasurementRecord.h"

namespace {

// A topic level from a tag UID: only the 16 hex digits a UID has; anything else is not put in a topic.
std::string TopicLevel(const std::string& uid) {
    // MQTT gives the characters /, + and # a meaning in topics, so a malformed UID must not bring
    // them in.
    if (uid.size() != 16 || uid.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
        return "unknown";
    }
    return uid;
}

} // namespace

RunPublishing::RunPublishing(Output& output) : m_output(output) {}

// Stopped here, not left to the member's own destructor: m_mutex and m_events, which the event
// callback uses, are declared after m_publisher and so are destroyed before it.
RunPublishing::~RunPublishing() {
    if (m_publisher) {
        m_publisher->Stop(0);
    }
}

int RunPublishing::Prepare(const PublishOptions& options) {
    if (options.url.empty()) {
        if (!options.caFile.empty() || !options.credentialsFile.empty()) {
            return m_output.Fail(kExitUsage, "--mqtt-ca and --mqtt-credentials need --publish");
        }
        return kExitOk;
    }
    std::string error;
    const auto address = BrokerAddress::Parse(options.url, error);
    if (!address) {
        // The URL is not repeated: a mistyped one may hold a password after all.
        return m_output.Fail(kExitUsage, "--publish: not a broker URL: " + error +
                                             " (expected mqtt://HOST[:PORT][/PREFIX] or mqtts://...)");
    }
    if (!options.caFile.empty() && !address->tls) {
        return m_output.Fail(kExitUsage, "--mqtt-ca needs an mqtts:// URL");
    }
    const auto credentials = options.credentialsFile.empty()
                                 ? MqttCredentials::FromEnvironment(error)
                                 : MqttCredentials::FromFile(options.credentialsFile, error);
    if (!credentials) {
        return m_output.Fail(kExitUsage, "--publish: " + error);
    }
    m_settings.address = *address;
    m_settings.credentials = *credentials;
    m_settings.caFile = options.caFile;
    // Set last, once each check has passed: Start takes an empty m_url to mean that publishing is
    // off.
    m_url = address->Text();
    return kExitOk;
}

int RunPublishing::Start(const std::string& historyPath) {
    if (m_url.empty()) {
        return kExitOk;
    }
    if (historyPath.empty()) {
        m_queue = std::make_unique<MemoryPublishQueue>();
        m_inMemory = true;
    } else {
        if (const DataStatus opened = m_outbox.Open(historyPath, m_url); !opened) {
            return m_output.Fail(kExitFailure, opened.Message());
        }
        m_queue = std::make_unique<HistoryPublishQueue>(m_outbox);
    }
    // The callback does no more than store the event under the lock. The publisher is given the
    // queue by reference, so m_queue has to exist first; being declared before m_publisher, it is
    // also destroyed after it.
    m_publisher =
        std::make_unique<MqttPublisher>(m_settings, *m_queue, [this](const MqttPublisher::Event& event) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(event);
        });
    const MqttPublisher::Event outcome = m_publisher->Start(kConnectWaitMs);
    {
        // The first outcome is told here, not again by Report.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Further events may have come in already, so just a front event of the same kind is
        // dropped: after a ConnectFailed outcome, ConnectFailed and Behind become Behind alone.
        if (!m_events.empty() && m_events.front().kind == outcome.kind) {
            m_events.erase(m_events.begin());
        }
    }
    if (outcome.kind == MqttPublisher::EventKind::ConnectFailed) {
        if (outcome.fatal) {
            m_publisher->Stop(0);
            // Without a publisher a later Finish returns kExitOk, so the exit code of this failure
            // has to come from here.
            m_publisher.reset();
            return m_output.Fail(kExitFailure, "cannot publish to " + m_url + ": " + outcome.text);
        }
        Say("publish_unreachable",
            "cannot publish to " + m_url + " yet: " + outcome.text +
                "; measurements wait and are published once the broker can be reached",
            {{"broker", m_url}, {"reason", outcome.text}});
    } else if (m_output.json()) {
        m_output.Record("publish_connected", {{"broker", m_url}}, "");
    }
    return kExitOk;
}

void RunPublishing::Say(const char* event, const std::string& text, nlohmann::json fields) {
    m_output.Notice(event, std::move(fields), text);
}

namespace {

PublishQueue::Entry EntryFor(const std::string& uid, const char* kind, const nlohmann::json& payload,
                             int64_t recordId, bool state) {
    PublishQueue::Entry entry;
    entry.recordId = recordId;
    const std::string level = TopicLevel(uid);
    entry.topic = level + "/" + kind;
    // A tag without a proper UID gets no state topic, as several such tags would share
    // unknown/state. The UID 0123456789ABCDEF gives 0123456789ABCDEF/measurement and
    // 0123456789ABCDEF/state.
    entry.stateTopic = state && level != "unknown" ? level + "/state" : std::string();
    // Compact, on one line; bytes that are not valid UTF-8 become the replacement character, where
    // the library's default would throw.
    entry.payload = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return entry;
}

} // namespace

void RunPublishing::Queue(const std::string& uid, const char* kind, const nlohmann::json& payload,
                          int64_t recordId, bool state) {
    if (!m_publisher) {
        return;
    }
    std::string error;
    if (!m_queue->Add(EntryFor(uid, kind, payload, recordId, state), error)) {
        Say("publish_error", "cannot queue the measurement for publishing: " + error, {{"reason", error}});
        return;
    }
    m_publisher->Wake();
}

std::string RunPublishing::HistoryDestination() const {
    return m_publisher && !m_inMemory ? m_url : std::string();
}

PublishQueue::Entry RunPublishing::MeasurementEntry(const MeasurementRecord& record,
                                                    const nlohmann::json& payload) {
    return EntryFor(record.tagUid, "measurement", payload, record.id, true);
}

void RunPublishing::Measurement(const MeasurementRecord& record, const nlohmann::json& payload) {
    if (!m_publisher) {
        return;
    }
    // Adding a stored measurement here as well would queue it a second time. With id 0 in a
    // storing run there is no stored record, and so nothing to wake the thread for.
    if (m_inMemory) {
        Queue(record.tagUid, "measurement", payload, record.id, true);
    } else if (record.id != 0) {
        m_publisher->Wake(); // its mark was stored with it
    }
}

// Record id 0 ties the event to no stored measurement, and the false leaves the tag's state topic
// alone.
void RunPublishing::Inventory(const std::string& uid, const nlohmann::json& payload) {
    Queue(uid, "inventory", payload, 0, false);
}

void RunPublishing::Report() {
    std::vector<MqttPublisher::Event> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken out in one swap, so that the lock is not held while printing and the publishing
        // thread can go on adding events.
        events.swap(m_events);
    }
    for (const MqttPublisher::Event& event : events) {
        switch (event.kind) {
        case MqttPublisher::EventKind::Behind:
            Say("publish_behind",
                "publishing to " + m_url + " is behind: " + std::to_string(event.waiting) + " waiting" +
                    (event.text.empty() ? std::string() : " (" + event.text + ")"),
                {{"broker", m_url}, {"waiting", event.waiting}, {"reason", event.text}});
            break;
        case MqttPublisher::EventKind::CaughtUp:
            Say("publish_caught_up", "publishing to " + m_url + " caught up", {{"broker", m_url}});
            break;
        case MqttPublisher::EventKind::ConnectFailed:
            if (event.fatal) {
                Say("publish_error", "cannot publish to " + m_url + ": " + event.text,
                    {{"broker", m_url}, {"reason", event.text}});
            }
            break;
        default:
            break;
        }
    }
}

int RunPublishing::Finish(int waitMs) {
    if (!m_publisher) {
        return kExitOk;
    }
    const int64_t left = m_publisher->Stop(waitMs);
    Report();
    if (left <= 0) {
        return kExitOk;
    }
    // What is left in memory ends with the process, so 3 left is a failure with "lost" 3. In the
    // history it outlasts the run, and the exit code stays kExitOk.
    if (m_inMemory) {
        return m_output.Fail(kExitFailure,
                             std::to_string(left) + " message(s) could not be published to " + m_url +
                                 " and are lost (they were not stored)",
                             {{"broker", m_url}, {"lost", left}});
    }
    Say("publish_pending",
        std::to_string(left) + " measurement(s) are not published to " + m_url +
            " yet; they wait in the history and the next run publishing there sends them",
        {{"broker", m_url}, {"waiting", left}});
    return kExitOk;
}
