/*
 * Keeps the watches in a map by id; each runOnce() copies them into poll arrays, waits once and
 * looks every ready id up again before calling its handler. Watches added by a handler are first
 * polled in the next call.
 */
#include "EventLoop.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <vector>

namespace {
constexpr int64_t kNsPerUs = 1000;
constexpr int64_t kUsPerSecond = 1000000;
} // namespace

int EventLoop::watch(int fd, short events, Handler handler) {
    // Ids only count up, so an id dropped during a round can't come to mean a newer watch.
    int id = nextId_++;
    watches_[id] = Watch{fd, events, std::move(handler)};
    return id;
}

void EventLoop::setEvents(int id, short events) {
    if (auto found = watches_.find(id); found != watches_.end()) {
        found->second.events = events;
    }
}

void EventLoop::unwatch(int id) {
    watches_.erase(id);
}

void EventLoop::runOnce(int64_t timeoutUs) {
    std::vector<pollfd> fds;
    std::vector<int> ids;
    for (const auto& [id, w] : watches_) {
        fds.push_back(pollfd{w.fd, w.events, 0});
        ids.push_back(id);
    }
    // 1500000 us becomes 1 s and 500000000 ns.
    timespec timeout{static_cast<time_t>(timeoutUs / kUsPerSecond),
                     static_cast<long>(timeoutUs % kUsPerSecond * kNsPerUs)};
    int ready = ::ppoll(fds.data(), fds.size(), timeoutUs == kForever ? nullptr : &timeout, nullptr);
    // Covers both a timeout (0) and a failed or interrupted wait (-1).
    if (ready <= 0) {
        return;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) {
            continue;
        }
        auto found = watches_.find(ids[i]);
        // A handler run earlier in this round may have dropped or replaced this watch.
        if (found != watches_.end() && found->second.fd == fds[i].fd) {
            // Called through a copy, because a handler that unwatches itself destroys the stored
            // one while it runs.
            Handler handler = found->second.handler;
            handler(fds[i].revents);
        }
    }
}
