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
    pending_.clear();
}

int64_t OutputQueue::nextDueUs() const {
    return std::max(pending_.front().releaseUs, lineFreeUs_);
}

std::size_t OutputQueue::dueBytes(int64_t nowUs) const {
    const Chunk& chunk = pending_.front();
    int64_t due = nextDueUs();
    if (due > nowUs) {
        return 0;
    }
    if (byteUs_ == 0) {
        return chunk.bytes.size();
    }
    auto count = static_cast<std::size_t>((nowUs - due) / byteUs_ + 1);
    return std::min(count, chunk.bytes.size());
}

bool OutputQueue::flush(int fd, int64_t nowUs) {
    while (!pending_.empty()) {
        std::size_t count = dueBytes(nowUs);
        if (count == 0) {
            return true;
        }
        Chunk& chunk = pending_.front();
        int64_t startUs = nextDueUs();
        ssize_t written = ::write(fd, chunk.bytes.data(), count);
        if (written < 0) {
            return errno == EAGAIN || errno == EINTR;
        }
        lineFreeUs_ = startUs + static_cast<int64_t>(written) * byteUs_;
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
    return std::max<int64_t>(0, nextDueUs() - nowUs);
}
