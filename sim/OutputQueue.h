#pragma once

#include <cstdint>
#include <deque>
#include <string>

// Answer bytes waiting for the line: each answer may be held back until a release time, and with a line
// rate set each byte is handed over only once the line has carried all of it (10 bits a byte, the first
// byte too), at the exact rate: the n-th byte of a run of bytes sent back to back is due
// ceil(n * 10 s / baud) after the run began. Times in microseconds.
class OutputQueue {
public:
    static constexpr int64_t kIdle = -1;

    explicit OutputQueue(long baud = 0) : baud_(baud > 0 ? baud : 0) {}

    void push(std::string bytes, int64_t releaseUs);
    void clear();
    bool empty() const { return pending_.empty(); }
    // Writes what is due by nowUs to fd; returns false when the descriptor failed for good.
    bool flush(int fd, int64_t nowUs);
    // Microseconds from nowUs until the next byte is due, 0 when due now, kIdle when nothing waits.
    int64_t waitUs(int64_t nowUs) const;

private:
    static constexpr int64_t kBitsPerByte = 10;
    static constexpr int64_t kUsPerSecond = 1000000;

    struct Chunk {
        std::string bytes;
        int64_t releaseUs;
    };
    // When the line has carried `bytes` bytes of a run that began at startUs.
    int64_t carriedUs(int64_t startUs, int64_t bytes) const;
    // The run the front chunk's next byte belongs to: the current one while the line is still busy when
    // the chunk is released, else a new one from its release.
    void runOfFront(int64_t& startUs, int64_t& sent) const;
    std::size_t dueBytes(int64_t nowUs) const;

    long baud_;
    std::deque<Chunk> pending_;
    // The current run of back-to-back bytes: when it began and how many bytes it has carried so far.
    int64_t runStartUs_ = 0;
    int64_t runBytes_ = 0;
};
