#pragma once

#include <chrono>
#include <ctime>

// Time as the reader session and the tag operations see it: the waits inside one operation (the reader's
// restart, the tag powering up from the field) and the time a result is stamped with. The program uses
// the system's; tests put in one that answers at once.
class ReaderClock {
public:
    virtual ~ReaderClock() = default;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    virtual std::time_t WallTime() = 0;
};

// The machine's clock: Sleep blocks the calling thread.
class SystemReaderClock : public ReaderClock {
public:
    void Sleep(std::chrono::milliseconds duration) override;
    std::time_t WallTime() override;
};

// One system clock for every session that is given none.
ReaderClock& TheSystemReaderClock();
