#include "MqttPublisher.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kLoopMs = 50;
constexpr int kMaxRetryMs = 10000;
constexpr const char* kSystemCaFolder = "/etc/ssl/certs";

void InitLibrary() {
    static const int initialised = mosquitto_lib_init();
    (void)initialised;
}

std::string DefaultClientId() {
    char host[64] = {};
    gethostname(host, sizeof host - 1);
    return "tempmon-" + std::string(host) + "-" + std::to_string(getpid());
}

std::string ConnackText(int code) {
    switch (code) {
    case 1:
        return "the broker refused the protocol version";
    case 2:
        return "the broker refused the client id";
    case 3:
        return "the broker is unavailable";
    case 4:
        return "the broker refused the user name or password";
    case 5:
        return "the broker did not authorise the connection (check the user name or password)";
    default:
        return "the broker refused the connection (code " + std::to_string(code) + ")";
    }
}

} // namespace

MqttPublisher::MqttPublisher(Settings settings, PublishQueue& queue, EventHandler handler)
    : m_settings(std::move(settings)), m_queue(queue), m_handler(std::move(handler)) {
    if (m_settings.clientId.empty()) {
        m_settings.clientId = DefaultClientId();
    }
}

MqttPublisher::~MqttPublisher() {
    Stop(0);
}

std::string MqttPublisher::Topic(const std::string& below) const {
    return m_settings.address.prefix + "/" + below;
}

void MqttPublisher::Emit(const Event& event) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_firstOutcome &&
            (event.kind == EventKind::Connected || event.kind == EventKind::ConnectFailed)) {
            m_firstOutcome = event;
            m_changed.notify_all();
        }
    }
    if (m_handler) {
        m_handler(event);
    }
}

MqttPublisher::Event MqttPublisher::Start(int timeoutMs) {
    InitLibrary();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = true;
    }
    m_thread = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return m_firstOutcome.has_value(); })) {
        Event timedOut;
        timedOut.kind = EventKind::ConnectFailed;
        timedOut.text = "no answer from the broker within " + std::to_string(timeoutMs / 1000) + " s";
        return timedOut;
    }
    return *m_firstOutcome;
}

void MqttPublisher::Wake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_woken = true;
    m_changed.notify_all();
}

int64_t MqttPublisher::Stop(int timeoutMs) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_started) {
            return m_queue.Pending();
        }
        if (!m_stopping) {
            m_stopping = true;
            m_stopDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        }
        m_changed.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return m_queue.Pending();
}

bool MqttPublisher::Connect() {
    m_client = mosquitto_new(m_settings.clientId.c_str(), true, this);
    if (m_client == nullptr) {
        m_lastFailure = "cannot make an MQTT client (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_client, &MqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(m_client, &MqttPublisher::OnDisconnect);
    mosquitto_publish_callback_set(m_client, &MqttPublisher::OnPublish);
    mosquitto_log_callback_set(m_client, &MqttPublisher::OnLog);
    mosquitto_max_inflight_messages_set(m_client, static_cast<unsigned>(m_settings.window));
    const MqttCredentials& credentials = m_settings.credentials;
    if (!credentials.user.empty()) {
        mosquitto_username_pw_set(m_client, credentials.user.c_str(),
                                  credentials.hasPassword ? credentials.password.c_str() : nullptr);
    }
    const std::string status = Topic("status");
    mosquitto_will_set(m_client, status.c_str(), 7, "offline", 1, true);
    if (m_settings.address.tls) {
        const char* caFile = m_settings.caFile.empty() ? nullptr : m_settings.caFile.c_str();
        const int code = mosquitto_tls_set(m_client, caFile, caFile == nullptr ? kSystemCaFolder : nullptr,
                                           nullptr, nullptr, nullptr);
        if (code != MOSQ_ERR_SUCCESS) {
            m_lastFailure = "cannot use the CA certificates " +
                            (caFile == nullptr ? std::string(kSystemCaFolder) : m_settings.caFile) + " (" +
                            mosquitto_strerror(code) + ")";
            mosquitto_destroy(m_client);
            m_client = nullptr;
            return false;
        }
    }
    m_connectAnswered = false;
    m_lastLogError.clear();
    // Without waiting for the TCP handshake: a host that drops the packets would hold the thread (and the
    // program's end) for minutes; the loop below sees the outcome.
    const int code = mosquitto_connect_async(m_client, m_settings.address.host.c_str(),
                                             m_settings.address.port, m_settings.keepAliveSeconds);
    if (code != MOSQ_ERR_SUCCESS) {
        const std::string where =
            m_settings.address.host + " port " + std::to_string(m_settings.address.port);
        if (code == MOSQ_ERR_ERRNO) {
            m_lastFailure = "cannot connect to " + where + " (" + std::strerror(errno) + ")";
        } else if (code == MOSQ_ERR_EAI) {
            m_lastFailure = "cannot find the broker's host " + m_settings.address.host;
        } else if (code == MOSQ_ERR_TLS) {
            m_lastFailure = "TLS with " + where + " failed" +
                            (m_lastLogError.empty() ? std::string() : ": " + m_lastLogError);
        } else {
            m_lastFailure = "cannot connect to " + where + " (" + mosquitto_strerror(code) + ")";
        }
        mosquitto_destroy(m_client);
        m_client = nullptr;
        return false;
    }
    return true;
}

void MqttPublisher::Disconnect(bool sayOffline) {
    if (m_client == nullptr) {
        return;
    }
    if (sayOffline && m_connected) {
        int mid = 0;
        const std::string status = Topic("status");
        mosquitto_publish(m_client, &mid, status.c_str(), 7, "offline", 1, true);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        m_inFlight[mid] = 0;
        while (m_connected && m_inFlight.count(mid) != 0 && std::chrono::steady_clock::now() < until) {
            if (mosquitto_loop(m_client, kLoopMs, 1) != MOSQ_ERR_SUCCESS) {
                break;
            }
        }
        m_inFlight.erase(mid);
        mosquitto_disconnect(m_client);
        mosquitto_loop(m_client, kLoopMs, 1);
    }
    mosquitto_destroy(m_client);
    m_client = nullptr;
    m_connected = false;
    m_inFlight.clear();
}

void MqttPublisher::NoteWaiting() {
    if (m_behind) {
        return;
    }
    const int64_t waiting = m_queue.Pending();
    if (waiting > 0) {
        m_behind = true;
        Event event;
        event.kind = EventKind::Behind;
        event.waiting = waiting;
        event.text = m_lastFailure;
        Emit(event);
    }
}

void MqttPublisher::FillWindow() {
    const size_t room = m_inFlight.size() >= static_cast<size_t>(m_settings.window)
                            ? 0
                            : static_cast<size_t>(m_settings.window) - m_inFlight.size();
    std::vector<PublishQueue::Entry> entries;
    std::string error;
    if (room > 0 && !m_queue.Next(m_lastSent, room, entries, error)) {
        m_lastFailure = error;
        return;
    }
    for (const PublishQueue::Entry& entry : entries) {
        int mid = 0;
        const std::string topic = Topic(entry.topic);
        const int code =
            mosquitto_publish(m_client, &mid, topic.c_str(), static_cast<int>(entry.payload.size()),
                              entry.payload.data(), 1, false);
        if (code != MOSQ_ERR_SUCCESS) {
            m_dropClient = true; // the connection is gone; everything from m_lastSent on goes again
            return;
        }
        m_inFlight[mid] = entry.recordId;
        if (!entry.stateTopic.empty()) {
            // The latest value of a tag for whoever subscribes later; its acknowledgement is not needed:
            // the measurement message is the one that must arrive.
            const std::string state = Topic(entry.stateTopic);
            mosquitto_publish(m_client, nullptr, state.c_str(), static_cast<int>(entry.payload.size()),
                              entry.payload.data(), 1, true);
        }
        m_lastSent = entry.recordId;
    }
    if (m_behind && m_inFlight.empty() && entries.empty() && m_queue.Pending() == 0) {
        m_behind = false;
        Event event;
        event.kind = EventKind::CaughtUp;
        Emit(event);
    }
}

void MqttPublisher::Run() {
    auto nextAttempt = std::chrono::steady_clock::now();
    while (true) {
        bool stopping;
        std::chrono::steady_clock::time_point deadline;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            stopping = m_stopping;
            deadline = m_stopDeadline;
            m_woken = false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (stopping) {
            const bool drained = m_connected && m_inFlight.empty() && m_queue.Pending() == 0;
            if (!m_connected || drained || now >= deadline) {
                break;
            }
        }
        if (m_client == nullptr) {
            if (stopping) {
                break;
            }
            if (now >= nextAttempt) {
                if (!Connect()) {
                    Event event;
                    event.kind = EventKind::ConnectFailed;
                    event.text = m_lastFailure;
                    Emit(event);
                    NoteWaiting();
                    nextAttempt = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_retryMs);
                    m_retryMs = std::min(kMaxRetryMs, m_retryMs * 2);
                }
            }
            if (m_client == nullptr) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait_until(lock, nextAttempt, [this] { return m_stopping || m_woken; });
                if (m_woken && !m_stopping) {
                    lock.unlock();
                    NoteWaiting();
                }
                continue;
            }
        }
        const int code = mosquitto_loop(m_client, kLoopMs, 1);
        const int loopErrno = errno;
        if (m_connected && !m_dropClient) {
            FillWindow();
        }
        if (code != MOSQ_ERR_SUCCESS || m_dropClient) {
            const bool wasConnected = m_connected;
            const bool answered = m_connectAnswered;
            if (!wasConnected) {
                Event event;
                event.kind = EventKind::ConnectFailed;
                if (answered) {
                    event.text = ConnackText(m_connackCode);
                    event.fatal = m_connackCode == 4 || m_connackCode == 5 || m_connackCode == 2;
                } else if (code == MOSQ_ERR_TLS || m_lastLogError.find("SSL") != std::string::npos ||
                           m_lastLogError.find("TLS") != std::string::npos) {
                    event.text = "TLS with " + m_settings.address.host + " port " +
                                 std::to_string(m_settings.address.port) + " failed" +
                                 (m_lastLogError.empty() ? std::string() : ": " + m_lastLogError);
                    event.fatal = true;
                } else if (code == MOSQ_ERR_ERRNO && loopErrno != 0) {
                    event.text = "cannot connect to " + m_settings.address.host + " port " +
                                 std::to_string(m_settings.address.port) + " (" + std::strerror(loopErrno) +
                                 ")";
                } else {
                    event.text = "the broker closed the connection before accepting it" +
                                 (m_lastLogError.empty() ? std::string() : " (" + m_lastLogError + ")");
                }
                m_lastFailure = event.text;
                Emit(event);
            } else {
                m_lastFailure = "the connection to the broker was lost";
                Event event;
                event.kind = EventKind::Lost;
                event.text = m_lastFailure;
                Emit(event);
            }
            Disconnect(false);
            m_dropClient = false;
            NoteWaiting();
            nextAttempt = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_retryMs);
            m_retryMs = std::min(kMaxRetryMs, m_retryMs * 2);
        }
    }
    Disconnect(true);
}

void MqttPublisher::OnConnect(mosquitto* client, void* self, int code) {
    auto* publisher = static_cast<MqttPublisher*>(self);
    publisher->m_connectAnswered = true;
    publisher->m_connackCode = code;
    if (code != 0) {
        publisher->m_dropClient = true;
        return;
    }
    publisher->m_connected = true;
    publisher->m_retryMs = 500;
    publisher->m_lastSent = 0; // everything not acknowledged goes again, oldest first
    publisher->m_inFlight.clear();
    const std::string status = publisher->Topic("status");
    mosquitto_publish(client, nullptr, status.c_str(), 6, "online", 1, true);
    Event event;
    event.kind = EventKind::Connected;
    event.text = publisher->m_settings.address.Text();
    publisher->Emit(event);
}

void MqttPublisher::OnDisconnect(mosquitto*, void* self, int) {
    auto* publisher = static_cast<MqttPublisher*>(self);
    if (publisher->m_connected) {
        publisher->m_dropClient = true;
    }
}

void MqttPublisher::OnPublish(mosquitto*, void* self, int mid) {
    auto* publisher = static_cast<MqttPublisher*>(self);
    const auto it = publisher->m_inFlight.find(mid);
    if (it == publisher->m_inFlight.end()) {
        return;
    }
    const int64_t id = it->second;
    publisher->m_inFlight.erase(it);
    if (id == 0) {
        return;
    }
    std::string error;
    if (!publisher->m_queue.MarkPublished(id, error)) {
        // Published but not marked: the next run sends it again, which a consumer dedupes by its id.
        publisher->m_lastFailure = error;
    }
}

void MqttPublisher::OnLog(mosquitto*, void* self, int level, const char* text) {
    if ((level & MOSQ_LOG_ERR) != 0 && text != nullptr) {
        static_cast<MqttPublisher*>(self)->m_lastLogError = text;
    }
}
