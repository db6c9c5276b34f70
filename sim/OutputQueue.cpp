/*
 * Holds answers in order and writes them to a descriptor no faster than the line rate. flush()
 * asks dueBytes() how much of the front chunk may go, writes it and records the progress in
 * runStartUs_ and runBytes_; waitUs() tells the caller when to try again. Only the front chunk is
 * considered, so a late release also holds back those behind it.
 */
#include "OutputQueue.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

void OutputQueue::push(std::string bytes, int64_t releaseUs) {
    if (!bytes.empty()) {
        pending_.push_back(Chunk{std::move(bytes), releaseUs});
    }
}

void OutputQueue::clear() {
    // The bytes already handed over stay on the line: the run goes on.
    pending_.clear();
}

int64_t OutputQueue::carriedUs(int64_t startUs, int64_t bytes) const {
    // Adding baud_ - 1 rounds up: at 9600 baud one byte takes 1041.67 us and is due at 1042.
    // Callers make sure baud_ is not 0.
    const int64_t bitUsTimesBaud = bytes * kBitsPerByte * kUsPerSecond;
    return startUs + (bitUsTimesBaud + baud_ - 1) / baud_;
}

void OutputQueue::runOfFront(int64_t& startUs, int64_t& sent) const {
    const int64_t releaseUs = pending_.front().releaseUs;
    if (baud_ > 0 && releaseUs < carriedUs(runStartUs_, runBytes_)) {
        startUs = runStartUs_;
        sent = runBytes_;
    } else {
        startUs = releaseUs;
        sent = 0;
    }
}

std::size_t OutputQueue::dueBytes(int64_t nowUs) const {
    const Chunk& chunk = pending_.front();
    if (chunk.releaseUs > nowUs) {
        return 0;
    }
    if (baud_ == 0) {
        return chunk.bytes.size();
    }
    int64_t startUs = 0;
    int64_t sent = 0;
    runOfFront(startUs, sent);
    // Bytes of the run carried completely by nowUs: floor((nowUs - start) * baud / 10 s).
    const int64_t carried = (nowUs - startUs) * baud_ / (kBitsPerByte * kUsPerSecond);
    // In a run continued from an earlier chunk some carried bytes are already written, and only
    // the rest are due.
    return static_cast<std::size_t>(std::clamp<int64_t>(carried - sent, 0, chunk.bytes.size()));
}

bool OutputQueue::flush(int fd, int64_t nowUs) {
    while (!pending_.empty()) {
        std::size_t count = dueBytes(nowUs);
        if (count == 0) {
            return true;
        }
        Chunk& chunk = pending_.front();
        int64_t startUs = 0;
        int64_t sent = 0;
        runOfFront(startUs, sent);
        ssize_t written = ::write(fd, chunk.bytes.data(), count);
        if (written < 0) {
            return errno == EAGAIN || errno == EINTR;
        }
        // The run moves on only by what write() accepted, so a refused or partial write leaves the
        // rest due.
        runStartUs_ = startUs;
        runBytes_ = sent + written;
        chunk.bytes.erase(0, static_cast<std::size_t>(written));
        if (chunk.bytes.empty()) {
            pending_.pop_front();
        } else if (static_cast<std::size_t>(written) < count) {
            return true; // the line's buffer is full; poll for room
        }
    }
    return true;
}

int64_t OutputQueue::waitUs(int64_t nowUs) const {
    if (pending_.empty()) {
        return kIdle;
    }
    int64_t dueUs = pending_.front().releaseUs;
    if (baud_ > 0) {
        int64_t startUs = 0;
        int64_t sent = 0;
        runOfFront(startUs, sent);
        dueUs = carriedUs(startUs, sent + 1);
    }
    return std::max<int64_t>(0, dueUs - nowUs);
}
