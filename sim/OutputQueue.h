#pragma once

#include <cstdint>
#include <deque>
#include <string>

// Answer bytes waiting for the line: each answer may be held back until a release time, and with a line
// rate set the bytes leave no faster than the line would carry them (10 bits a byte). Times in microseconds.
class OutputQueue {
public:
    static constexpr int64_t kIdle = -1;

    explicit OutputQueue(long baud = 0) : byteUs_(baud > 0 ? kBitsPerByte * kUsPerSecond / baud : 0) {}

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
    int64_t nextDueUs() const;
    std::size_t dueBytes(int64_t nowUs) const;

    int64_t byteUs_;
    std::deque<Chunk> pending_;
    int64_t lineFreeUs_ = 0; // when the last byte handed to the line has been sent
};
