/*
 * Runs an MQTT client on one thread: Start launches Run, which repeats connecting, one turn of the
 * network loop, a refill of the send window and, after a failure, a teardown. The library's
 * callbacks run inside those calls on the same thread, so the connection state needs no lock;
 * m_mutex guards what Start, Wake, Stop and Emit exchange with the thread. A queue entry enters
 * m_inFlight in FillWindow and leaves it in OnPublish, which marks it in the queue. A failed
 * connection discards the client, and the next accepted one reads the queue again from its start.
 */
#include "MqttPublisher.h"

#include <mosquitto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Longest wait of one network turn. It also bounds how soon a connected thread notices a new queue
// entry or a call to Stop, since neither interrupts the turn.
constexpr int kLoopMs = 50;
constexpr int kMaxRetryMs = 10000;
constexpr const char* kSystemCaFolder = "/etc/ssl/certs";

// A function-local static is initialised once even when several publishers start at the same time,
// so the library is set up before the first client and not again.
void InitLibrary() {
    static const int initialised = mosquitto_lib_init();
    (void)initialised;
}

// The process id keeps two runs on one host apart: a broker drops the older connection when a
// second client arrives with the same id. The buffer is zeroed and one byte is held back, so a
// host name that was cut short still ends in a null.
std::string DefaultClientId() {
    char host[64] = {};
    gethostname(host, sizeof host - 1);
    return "tempmon-" + std::string(host) + "-" + std::to_string(getpid());
}

// The codes are the CONNACK return codes of MQTT 3.1.1, the version Connect asks for. Run decides
// separately which of them are fatal.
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

// What OpenSSL logs when the other end closes or answers in plain text at the TLS handshake.
bool NotTlsAtAll(const std::string& logged) {
    return logged.find("unexpected eof") != std::string::npos ||
           logged.find("wrong version number") != std::string::npos ||
           logged.find("packet length too long") != std::string::npos;
}

} // namespace

// Reads only as far as the first certificate in the file, so an empty result means that one could
// be parsed, not that it will match the broker.
std::string MqttPublisher::CaFileProblem(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "re"), &std::fclose);
    if (!file) {
        return "cannot read " + path + " (" + std::strerror(errno) + ")";
    }
    X509* certificate = PEM_read_X509(file.get(), nullptr, nullptr, nullptr);
    // A failed parse leaves entries in OpenSSL's error queue for this thread; left there, they
    // could be taken for the cause of a later TLS error.
    ERR_clear_error();
    if (certificate == nullptr) {
        return path + " holds no certificate in PEM form (give the CA's certificate as the text from "
                      "-----BEGIN CERTIFICATE-----)";
    }
    X509_free(certificate);
    return {};
}

MqttPublisher::MqttPublisher(Settings settings, PublishQueue& queue, EventHandler handler)
    : m_settings(std::move(settings)), m_queue(queue), m_handler(std::move(handler)) {
    if (m_settings.clientId.empty()) {
        m_settings.clientId = DefaultClientId();
    }
}

// A deadline of zero gives up on unacknowledged messages, but the thread is still joined:
// destroying a joinable std::thread would end the program. After an earlier Stop this finds
// nothing left to join.
MqttPublisher::~MqttPublisher() {
    Stop(0);
}

std::string MqttPublisher::Topic(const std::string& below) const {
    return m_settings.address.prefix + "/" + below;
}

// Keeps the first connection outcome for Start and passes every event to the handler. The handler
// runs on the publishing thread, after the lock is released, so it may call Wake without a
// deadlock; while it runs, no network turn takes place.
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

// Waits on m_firstOutcome with a predicate, so an outcome that arrives before the wait begins is
// not missed. A timeout is only returned, not stored, and the thread goes on trying. The text
// gives whole seconds: 2500 ms reads as 2 s.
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

// Matters while there is no client and Run sleeps until the next attempt; a connected thread looks
// at the queue on each turn anyway. The flag is set under the lock so that a wake just before the
// sleep is not lost.
void MqttPublisher::Wake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_woken = true;
    m_changed.notify_all();
}

// The first call fixes the deadline and later calls keep it, so the destructor's Stop(0) cannot
// shorten a stop already under way. The join comes before the count, which therefore includes the
// last acknowledgements. Without a started thread it just reports what waits.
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

// Builds a new client for each attempt. On failure it leaves m_client null and the reason in
// m_lastFailure, which Run turns into an event; on success the connection is only under way, and
// OnConnect brings the broker's answer. Options, callbacks, login, last will and TLS must all be
// set before the connect call, because the handshake uses them.
bool MqttPublisher::Connect() {
    // The clean session makes the broker forget earlier deliveries, so sending again rests on the
    // queue alone. The pointer passed here is what the callbacks receive as `self`.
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
    // The broker publishes this itself when the connection ends without a DISCONNECT. The length 7
    // is that of "offline"; being retained, it replaces the "online" that OnConnect left.
    mosquitto_will_set(m_client, status.c_str(), 7, "offline", 1, true);
    if (m_settings.address.tls) {
        const char* caFile = m_settings.caFile.empty() ? nullptr : m_settings.caFile.c_str();
        // Exactly one of file and folder is given. A failure here counts as fatal, as the same
        // settings would be used at the next attempt.
        const int code = mosquitto_tls_set(m_client, caFile, caFile == nullptr ? kSystemCaFolder : nullptr,
                                           nullptr, nullptr, nullptr);
        if (code != MOSQ_ERR_SUCCESS) {
            m_lastFailure = "cannot use the CA certificates " +
                            (caFile == nullptr ? std::string(kSystemCaFolder) : m_settings.caFile) + " (" +
                            mosquitto_strerror(code) + ")";
            m_lastFailureFatal = true;
            mosquitto_destroy(m_client);
            m_client = nullptr;
            return false;
        }
    }
    // Clears what the previous attempt left behind; otherwise TlsFailed could blame an old
    // certificate error for a new network failure.
    m_connectAnswered = false;
    m_lastLogError.clear();
    m_hostNameRefused = false;
    m_verifyResult = X509_V_OK;
    // Without waiting for the TCP handshake: a host that drops the packets would hold the thread (and the
    // program's end) for minutes; the loop below sees the outcome.
    const int code = mosquitto_connect_async(m_client, m_settings.address.host.c_str(),
                                             m_settings.address.port, m_settings.keepAliveSeconds);
    // Saved at once, because building the strings below may change errno.
    const int connectErrno = errno;
    if (code != MOSQ_ERR_SUCCESS) {
        const std::string where =
            m_settings.address.host + " port " + std::to_string(m_settings.address.port);
        if (TlsFailed(code)) {
            // On loopback the handshake can end before connect returns.
            m_lastFailure = TlsFailure();
            m_lastFailureFatal = true;
        } else if (code == MOSQ_ERR_ERRNO) {
            m_lastFailure = "cannot connect to " + where + " (" + std::strerror(connectErrno) + ")";
        } else if (code == MOSQ_ERR_EAI) {
            m_lastFailure = "cannot find the broker's host " + m_settings.address.host;
        } else {
            m_lastFailure = "cannot connect to " + where + " (" + mosquitto_strerror(code) + ")";
        }
        mosquitto_destroy(m_client);
        m_client = nullptr;
        return false;
    }
    return true;
}

// Destroys the client and resets the connection state; without a client it does nothing. With
// `sayOffline` it first publishes "offline" itself, since a broker discards the last will after a
// proper DISCONNECT.
void MqttPublisher::Disconnect(bool sayOffline) {
    if (m_client == nullptr) {
        return;
    }
    if (sayOffline && m_connected) {
        int mid = 0;
        const std::string status = Topic("status");
        mosquitto_publish(m_client, &mid, status.c_str(), 7, "offline", 1, true);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        // Entry id 0 stands for a message that is not from the queue: OnPublish removes it without
        // marking anything. The acknowledgement is handled only inside mosquitto_loop, so adding
        // the id after the publish call is early enough.
        m_inFlight[mid] = 0;
        while (m_connected && m_inFlight.count(mid) != 0 && std::chrono::steady_clock::now() < until) {
            if (mosquitto_loop(m_client, kLoopMs, 1) != MOSQ_ERR_SUCCESS) {
                break;
            }
        }
        m_inFlight.erase(mid);
        mosquitto_disconnect(m_client);
        // One more turn gives the library a chance to send what is still buffered before the
        // client is destroyed.
        mosquitto_loop(m_client, kLoopMs, 1);
    }
    mosquitto_destroy(m_client);
    m_client = nullptr;
    m_connected = false;
    // Message ids belong to the destroyed client. The entries themselves are still pending in the
    // queue and are read again after a reconnect.
    m_inFlight.clear();
}

// Reports Behind once per outage: m_behind stays set until FillWindow has seen everything
// acknowledged. A count of -1, which a queue gives when it cannot count, is not reported.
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

// Tops up the unacknowledged messages to the window: with a window of 100 and 97 in flight, it
// asks for 3 entries. The comparison comes first because the unsigned subtraction would wrap if
// the window were exceeded.
void MqttPublisher::FillWindow() {
    const size_t room = m_inFlight.size() >= static_cast<size_t>(m_settings.window)
                            ? 0
                            : static_cast<size_t>(m_settings.window) - m_inFlight.size();
    std::vector<PublishQueue::Entry> entries;
    std::string error;
    // On a read error nothing is sent and m_lastSent stays, so the next turn asks for the same
    // entries.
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
        // Moves on when a message is sent, not when it is acknowledged, so that the next read
        // skips what is in flight. After sending 5, 6 and 7 it asks for entries after 7, even if 5
        // is still unanswered.
        m_lastSent = entry.recordId;
    }
    // The cheap checks come first, so the queue is counted only when an outage was reported and
    // nothing is left to send or confirm.
    if (m_behind && m_inFlight.empty() && entries.empty() && m_queue.Pending() == 0) {
        m_behind = false;
        Event event;
        event.kind = EventKind::CaughtUp;
        Emit(event);
    }
}

// The thread's body. Each pass copies the stop request, then either makes a client or sleeps until
// the next attempt, and with a client runs one network turn. Leaving the loop leads to the final
// Disconnect.
void MqttPublisher::Run() {
    auto nextAttempt = std::chrono::steady_clock::now();
    while (true) {
        bool stopping;
        std::chrono::steady_clock::time_point deadline;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            stopping = m_stopping;
            deadline = m_stopDeadline;
            // Cleared before the queue is looked at, so a Wake that comes later in this pass is
            // still seen by the wait below.
            m_woken = false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (stopping) {
            const bool drained = m_connected && m_inFlight.empty() && m_queue.Pending() == 0;
            // Without an accepted connection a stop ends at once, whatever still waits. With one,
            // the loop goes on until the queue is empty and confirmed or the deadline passes; a
            // failed count of -1 does not pass for empty.
            if (!m_connected || drained || now >= deadline) {
                break;
            }
        }
        if (m_client == nullptr) {
            if (stopping) {
                break;
            }
            if (now >= nextAttempt) {
                m_lastFailureFatal = false;
                if (!Connect()) {
                    Event event;
                    event.kind = EventKind::ConnectFailed;
                    event.text = m_lastFailure;
                    event.fatal = m_lastFailureFatal;
                    Emit(event);
                    NoteWaiting();
                    // The pause doubles after each failure: 500, 1000, 2000, 4000, 8000, then
                    // 10000 ms. OnConnect sets it back to 500 once the broker accepts.
                    nextAttempt = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_retryMs);
                    m_retryMs = std::min(kMaxRetryMs, m_retryMs * 2);
                }
            }
            if (m_client == nullptr) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait_until(lock, nextAttempt, [this] { return m_stopping || m_woken; });
                if (m_woken && !m_stopping) {
                    // NoteWaiting may call Emit, which takes m_mutex itself; holding it here would
                    // deadlock.
                    lock.unlock();
                    NoteWaiting();
                }
                continue;
            }
        }
        const int code = mosquitto_loop(m_client, kLoopMs, 1);
        // Saved before FillWindow and the callbacks it leads to can overwrite it.
        const int loopErrno = errno;
        if (m_connected && !m_dropClient) {
            FillWindow();
        }
        if (code != MOSQ_ERR_SUCCESS || m_dropClient) {
            const bool wasConnected = m_connected;
            const bool answered = m_connectAnswered;
            // No accepted connection yet, so the attempt itself failed. The causes are tried from
            // the most certain to the vaguest: the broker's own answer, a TLS failure, a system
            // error, then a plain close.
            if (!wasConnected) {
                Event event;
                event.kind = EventKind::ConnectFailed;
                if (answered) {
                    event.text = ConnackText(m_connackCode);
                    // A refused client id or login (2, 4, 5) will be refused again, while an
                    // unavailable broker (3) may recover. The flag only informs the handler; the
                    // thread retries in either case.
                    event.fatal = m_connackCode == 4 || m_connackCode == 5 || m_connackCode == 2;
                } else if (TlsFailed(code)) {
                    event.text = TlsFailure();
                    event.fatal = true;
                } else if (code == MOSQ_ERR_ERRNO && loopErrno != 0) {
                    event.text = "cannot connect to " + m_settings.address.host + " port " +
                                 std::to_string(m_settings.address.port) + " (" + std::strerror(loopErrno) +
                                 ")";
                } else {
                    event.text = "the broker closed the connection before accepting it" +
                                 (m_lastLogError.empty() ? std::string() : " (" + m_lastLogError + ")");
                    if (!m_settings.address.tls) {
                        // A TLS listener does so with a client that speaks plain MQTT.
                        event.text += "; if this port is the broker's TLS listener, use mqtts://";
                    }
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
            // Nothing can be said on a broken connection, so "offline" is left to the last will.
            Disconnect(false);
            // Left set, this would discard the next client on its first turn.
            m_dropClient = false;
            NoteWaiting();
            nextAttempt = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_retryMs);
            m_retryMs = std::min(kMaxRetryMs, m_retryMs * 2);
        }
    }
    Disconnect(true);
}

// Runs inside mosquitto_loop when the broker answers. A refusal only sets flags, because the
// client must not be destroyed from within its own callback; Run does that after the turn.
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

// Leaves m_connected set, so that Run reports Lost and not ConnectFailed. Before acceptance, the
// return code of the loop tells of the failure.
void MqttPublisher::OnDisconnect(mosquitto*, void* self, int) {
    auto* publisher = static_cast<MqttPublisher*>(self);
    if (publisher->m_connected) {
        publisher->m_dropClient = true;
    }
}

// Turns an acknowledged message id back into its queue entry: if m_inFlight maps 12 to 340, entry
// 340 is marked. Ids not in the map are those of "online" and the retained state copies, which
// nobody waits for.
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

// Looks beyond the return code, since a failed handshake can also surface as a general error; the
// flags and log text from OnLog then give it away. For a plain connection it is false whatever was
// logged.
bool MqttPublisher::TlsFailed(int code) const {
    return m_settings.address.tls &&
           (code == MOSQ_ERR_TLS || m_hostNameRefused || m_verifyResult != X509_V_OK ||
            m_lastLogError.find("SSL") != std::string::npos ||
            m_lastLogError.find("TLS") != std::string::npos);
}

// Goes from the most specific evidence to the least: host name, certificate check, signs of a peer
// without TLS, then the raw log text. The host name comes first because the same attempt may also
// have set m_verifyResult, which would give a less helpful text.
std::string MqttPublisher::TlsFailure() const {
    const std::string& host = m_settings.address.host;
    const std::string where = host + " port " + std::to_string(m_settings.address.port);
    const std::string trusted = m_settings.caFile.empty()
                                    ? std::string("a CA the system trusts (") + kSystemCaFolder + ")"
                                    : "a CA in " + m_settings.caFile;
    if (m_hostNameRefused) {
        return "the broker's certificate is not made out for " + host +
               " (put the host name the certificate names in the URL, or give the broker a certificate for " +
               host + ")";
    }
    switch (m_verifyResult) {
    case X509_V_OK:
        break;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return "the broker's certificate is not signed by " + trusted +
               " (give --mqtt-ca the certificate of the CA that signed the broker's certificate)";
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "the broker's certificate has expired (renew it on the broker, or check this machine's clock)";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "the broker's certificate is not valid yet (check this machine's clock and the broker's)";
    default:
        return "the broker's certificate was not accepted: " +
               std::string(X509_verify_cert_error_string(m_verifyResult)) +
               " (check the broker's certificate and --mqtt-ca)";
    }
    if (NotTlsAtAll(m_lastLogError)) {
        return where + " does not speak TLS: it ended the handshake without a TLS answer (use mqtt:// for a "
                       "plain MQTT listener, or the port of the broker's TLS listener)";
    }
    return "TLS with " + where + " failed" + (m_lastLogError.empty() ? std::string() : ": " + m_lastLogError);
}

// Collects evidence for TlsFailure during a connection attempt. The text of the last error wins,
// while the host name flag and a failed certificate check stay until Connect resets them, so a
// later general error does not hide the cause.
void MqttPublisher::OnLog(mosquitto* client, void* self, int level, const char* text) {
    if ((level & MOSQ_LOG_ERR) == 0 || text == nullptr) {
        return;
    }
    auto* publisher = static_cast<MqttPublisher*>(self);
    publisher->m_lastLogError = text;
    // libmosquitto checks the host name itself and logs this before OpenSSL's general complaint.
    if (std::strstr(text, "host name verification failed") != nullptr) {
        publisher->m_hostNameRefused = true;
    }
    // The handshake's TLS session is still there while its failure is logged.
    if (auto* ssl = static_cast<SSL*>(mosquitto_ssl_get(client)); ssl != nullptr) {
        const long result = SSL_get_verify_result(ssl);
        if (result != X509_V_OK) {
            publisher->m_verifyResult = result;
        }
    }
}
