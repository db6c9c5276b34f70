/*
 * Runs a libmosquitto client on the library's own network thread and hands what it receives to the
 * test's thread. The constructor connects and blocks until the broker has acknowledged the
 * subscription; from then on the message callback appends to a list that the query methods copy or
 * wait on. One mutex guards that list and the subscribed flag, and one condition variable
 * announces changes to either.
 */
#include "Subscriber.h"

#include <mosquitto.h>

#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace {
// Keeps client ids apart within one process, as the pid does between processes. A broker drops an
// existing connection when another client arrives with the same id.
std::atomic<int> subscriberCounter{0};
}

Subscriber::Subscriber(int port, const std::string& filter, const std::string& user,
                       const std::string& password)
    : filter_(filter) {
    mosquitto_lib_init();
    const std::string id = "test-sub-" + std::to_string(getpid()) + "-" + std::to_string(subscriberCounter++);
    // The false asks for a session that is not clean, which the broker keeps under this id across
    // a reconnect. `this` comes back as the `self` argument of the callbacks.
    client_ = mosquitto_new(id.c_str(), false, this);
    if (client_ == nullptr) {
        throw std::runtime_error("mosquitto_new failed");
    }
    if (!user.empty()) {
        mosquitto_username_pw_set(client_, user.c_str(), password.c_str());
    }
    // The callbacks are set before the network thread starts, so the first connection
    // acknowledgement cannot be missed.
    mosquitto_connect_callback_set(client_, &Subscriber::OnConnect);
    mosquitto_message_callback_set(client_, &Subscriber::OnMessage);
    mosquitto_subscribe_callback_set(client_, &Subscriber::OnSubscribe);
    // Retries at a constant one second without backing off, so a restarted broker is found again
    // quickly.
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    if (mosquitto_connect(client_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(client_);
        throw std::runtime_error("the subscriber cannot connect");
    }
    // OnSubscribe sets the flag from the network thread. A refused login never gets that far and
    // ends here after ten seconds.
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return subscribed_; })) {
        throw std::runtime_error("the subscriber was not accepted");
    }
}

// The network thread is stopped before the client is destroyed and before the members go, since
// its callbacks use both.
Subscriber::~Subscriber() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
}

// Runs after each successful or refused connection attempt, so the subscription is renewed on a
// reconnect too.
void Subscriber::OnConnect(mosquitto* client, void* self, int code) {
    auto* subscriber = static_cast<Subscriber*>(self);
    if (code != 0) {
        return;
    }
    mosquitto_subscribe(client, nullptr, subscriber->filter_.c_str(), 1);
}

void Subscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    // Only from the broker's acknowledgement on is every matching message sure to reach it.
    auto* subscriber = static_cast<Subscriber*>(self);
    std::lock_guard<std::mutex> lock(subscriber->mutex_);
    subscriber->subscribed_ = true;
    subscriber->changed_.notify_all();
}

// The library frees the message once the callback returns, so topic and payload are copied. The
// payload has no terminating zero and is taken by its length; the copying is done before the lock
// to keep that short.
void Subscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* subscriber = static_cast<Subscriber*>(self);
    Message received;
    received.topic = message->topic;
    received.payload.assign(static_cast<const char*>(message->payload),
                            static_cast<size_t>(message->payloadlen));
    received.retained = message->retain;
    std::lock_guard<std::mutex> lock(subscriber->mutex_);
    subscriber->messages_.push_back(std::move(received));
    subscriber->changed_.notify_all();
}

std::vector<Subscriber::Message> Subscriber::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

// Filters a copy taken by Messages(), so the mutex is not held during the comparison.
std::vector<Subscriber::Message> Subscriber::On(const std::string& topic) const {
    std::vector<Message> matching;
    for (const Message& message : Messages()) {
        if (message.topic == topic) {
            matching.push_back(message);
        }
    }
    return matching;
}

// `done` is called with the mutex held, so it must look only at its argument: calling Messages()
// or On() from it would lock the same mutex twice. It is tested before the first wait, so messages
// that have already arrived count.
bool Subscriber::WaitFor(const std::function<bool(const std::vector<Message>&)>& done,
                         std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(messages_); });
}
