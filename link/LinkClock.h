// The library's one clock and sleep: receive time-outs and send ticks count in milliseconds.
#ifndef DRAVLINK_LINKCLOCK_H
#define DRAVLINK_LINKCLOCK_H

#include <chrono>
#include <thread>

// Milliseconds of a clock that never jumps with the wall time.
inline long monotonicMs() {
    using namespace std::chrono;
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

inline void sleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

#endif
