#pragma once

#include "BrokerAddress.h"
#include "MqttCredentials.h"
#include "PublishQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct mosquitto;
struct mosquitto_message;

// Publishes what waits in a queue to an MQTT broker (libmosquitto), oldest first, QoS 1, and marks each
// message in the queue once the broker acknowledged it. One thread of its own holds the connection:
// it connects, says "online" (retained) on PREFIX/status with "offline" as its last will, and after a
// lost connection connects again and starts over from the oldest message not acknowledged. A message
// whose acknowledgement was lost with the connection may thus arrive twice; none is ever left out.
class MqttPublisher {
public:
    struct Settings {
        BrokerAddress address;
        MqttCredentials credentials;
        std::string caFile;   // mqtts: empty for the system's CA store
        std::string clientId; // empty: tempmon-HOST-PID
        int keepAliveSeconds = 30;
        int window = 100; // messages sent and not yet acknowledged
    };

    enum class EventKind {
        Connected,
        ConnectFailed, // text says why; `fatal` when trying again cannot help (credentials, TLS)
        Lost,          // an established connection went away
        Behind,        // messages wait while the broker cannot be reached
        CaughtUp,      // everything that waited is acknowledged
    };
    struct Event {
        EventKind kind = EventKind::Connected;
        std::string text;
        bool fatal = false;
        int64_t waiting = 0;
    };
    using EventHandler = std::function<void(const Event&)>;

    MqttPublisher(Settings settings, PublishQueue& queue, EventHandler handler);
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Starts the thread, which connects. Returns the first connection's outcome (Connected or
    // ConnectFailed), waiting at most `timeoutMs`; after that the thread keeps trying on its own.
    Event Start(int timeoutMs);
    // New messages wait in the queue.
    void Wake();
    // Waits up to `timeoutMs` for what waits to be acknowledged, says "offline" and disconnects. Returns
    // how many messages are still not acknowledged.
    int64_t Stop(int timeoutMs);

    const std::string& Prefix() const { return m_settings.address.prefix; }

    // Why `path` cannot serve as the CA certificates of an mqtts connection (not readable, no PEM
    // certificate in it), or empty when it can.
    static std::string CaFileProblem(const std::string& path);

private:
    void Run();
    bool Connect();
    void Disconnect(bool sayOffline);
    void FillWindow();
    void Emit(const Event& event);
    void NoteWaiting();
    bool TlsFailed(int code) const;
    // Why the TLS handshake failed and what mends it, from what the attempt logged.
    std::string TlsFailure() const;
    std::string Topic(const std::string& below) const;

    static void OnConnect(mosquitto*, void* self, int code);
    static void OnDisconnect(mosquitto*, void* self, int code);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnLog(mosquitto*, void* self, int level, const char* text);

    Settings m_settings;
    PublishQueue& m_queue;
    EventHandler m_handler;
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    std::optional<Event> m_firstOutcome;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_stopDeadline;
    bool m_woken = false;

    // Used by the thread only.
    mosquitto* m_client = nullptr;
    bool m_connected = false;
    bool m_connectAnswered = false;
    int m_connackCode = 0;
    bool m_dropClient = false;
    bool m_behind = false;
    int64_t m_lastSent = 0;
    std::map<int, int64_t> m_inFlight; // message id -> queue entry id
    std::string m_lastLogError;
    bool m_hostNameRefused = false; // the certificate's names do not include the URL's host
    long m_verifyResult = 0;        // the certificate check's outcome (X509_V_OK: none failed)
    int m_retryMs = 500;
    std::string m_lastFailure;
    bool m_lastFailureFatal = false; // trying again cannot mend m_lastFailure
};
