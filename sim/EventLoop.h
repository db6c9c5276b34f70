#pragma once

#include <cstdint>
#include <functional>
#include <map>

// A single-threaded poll() loop over file descriptors. Handlers may add and remove watches.
class EventLoop {
public:
    using Handler = std::function<void(short revents)>;
    static constexpr int64_t kForever = -1;

    int watch(int fd, short events, Handler handler);
    void setEvents(int id, short events);
    void unwatch(int id);
    // Waits at most timeoutUs (kForever: no limit) and runs the handlers of ready descriptors.
    void runOnce(int64_t timeoutUs);

private:
    struct Watch {
        int fd;
        short events;
        Handler handler;
    };
    std::map<int, Watch> watches_;
    int nextId_ = 1;
};
