#pragma once

#include "ReaderClock.h"

#include <chrono>
#include <ctime>
#include <vector>

// A reader clock that never waits: each wait is recorded and moves the clock's time on by as much.
class FakeReaderClock : public ReaderClock {
public:
    static constexpr std::time_t kStart = 1767225600; // 2026-01-01T00:00:00Z

    void Sleep(std::chrono::milliseconds duration) override {
        sleeps.push_back(static_cast<int>(duration.count()));
        elapsed += duration;
    }
    std::time_t WallTime() override {
        return kStart +
               static_cast<std::time_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    }
    int SleptMs() const {
        int total = 0;
        for (int ms : sleeps)
            total += ms;
        return total;
    }

    std::vector<int> sleeps; // each wait asked for, in milliseconds
    std::chrono::milliseconds elapsed{0};
};

// Never waits either, yet tells the machine's wall time: for a test against readersim whose result must be
// stamped with the time it was read.
class NoWaitWallClock : public FakeReaderClock {
public:
    std::time_t WallTime() override { return std::time(nullptr); }
};
