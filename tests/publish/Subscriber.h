#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;

// A consumer of the broker's messages for a test (libmosquitto): subscribes with QoS 1 in a session the
// broker keeps, so messages published while it was cut off (a broker restart) still reach it, and
// collects every message it receives, duplicates included.
class Subscriber {
public:
    struct Message {
        std::string topic;
        std::string payload;
        bool retained = false;
    };

    Subscriber(int port, const std::string& filter, const std::string& user = {},
               const std::string& password = {});
    ~Subscriber();
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    std::vector<Message> Messages() const;
    std::vector<Message> On(const std::string& topic) const;
    // Waits until `done` holds for the messages so far; false after the timeout.
    bool WaitFor(const std::function<bool(const std::vector<Message>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

private:
    static void OnConnect(mosquitto*, void* self, int code);
    static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* grantedQos);
    static void OnMessage(mosquitto*, void* self, const struct mosquitto_message* message);

    std::string filter_;
    mosquitto* client_ = nullptr;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Message> messages_;
    bool subscribed_ = false;
};
