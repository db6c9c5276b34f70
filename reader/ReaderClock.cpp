/*
 * Sleeps and reads the time through the standard library, and hands out one shared clock.
 */
#include "ReaderClock.h"

#include <thread>

void SystemReaderClock::Sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

std::time_t SystemReaderClock::WallTime() {
    return std::time(nullptr);
}

ReaderClock& TheSystemReaderClock() {
    static SystemReaderClock clock;
    return clock;
}
