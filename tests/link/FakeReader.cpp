/*
 * A worker thread polls the master end of the pseudo-terminal, gathers the incoming bytes, cuts
 * complete frames out of them and plays one queued step per frame. Test threads queue steps, write
 * or close directly, and wait for progress. One mutex guards the script, the received frames, the
 * stop flag and the master descriptor, and the condition variable reports a frame once it has been
 * handled. A step must be queued before its command arrives, because a frame that finds the script
 * empty is recorded but gets no answer.
 */
#include "FakeReader.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
// Bounds how long an idle worker takes to notice that it should stop or that the master was
// closed.
constexpr int kPollMs = 5;
constexpr int kBitsPerByte = 10;
constexpr long kNanosPerSecond = 1000000000L;

// Carries into the seconds so that tv_nsec stays below one second: 999500000 plus 1041666 gives
// one more second and 541666 nanoseconds.
void addNanos(timespec* at, long long nanos) {
    nanos += at->tv_nsec;
    at->tv_sec += nanos / kNanosPerSecond;
    at->tv_nsec = nanos % kNanosPerSecond;
}

} // namespace

FakeReader::FakeReader() {
    char name[256] = {};
    if (openpty(&masterFd, &slaveFd, name, nullptr, nullptr) != 0) {
        std::abort();
    }
    // The terminal keeps the settings of a fresh port (echo, XON/XOFF, line editing): making it a raw
    // binary line is the library's job.
    slavePath = name;
    // Started last, since the worker reads masterFd at once and ends if it is still negative.
    worker = std::thread([this] { run(); });
}

FakeReader::~FakeReader() {
    {
        // The lock must be released before the join: the worker needs it to see the flag, and a
        // step in progress needs it to finish.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    worker.join();
    closeMaster();
    if (slaveFd >= 0) {
        close(slaveFd);
    }
}

void FakeReader::mapToCom(int n) const {
    setenv(("DRAVLINK_COM" + std::to_string(n)).c_str(), slavePath.c_str(), 1);
}

void FakeReader::reply(const std::string& bytes, std::chrono::milliseconds delay) {
    addStep({Step::Kind::Reply, {{delay, bytes}}, 0});
}

void FakeReader::replyInParts(const std::vector<std::pair<std::chrono::milliseconds, std::string>>& parts) {
    addStep({Step::Kind::Reply, parts, 0});
}

void FakeReader::replyPaced(const std::string& bytes, unsigned long bitsPerSecond) {
    addStep({Step::Kind::Paced, {{std::chrono::milliseconds(0), bytes}}, bitsPerSecond});
}

void FakeReader::replyThenHangUp(const std::string& bytes, std::chrono::milliseconds pause) {
    // The second part is empty: play sleeps for the pause, writes nothing, and then closes the
    // master.
    addStep({Step::Kind::HangUp, {{std::chrono::milliseconds(0), bytes}, {pause, ""}}, 0});
}

void FakeReader::stayQuiet() {
    addStep({Step::Kind::Quiet, {}, 0});
}

void FakeReader::addStep(Step step) {
    std::lock_guard<std::mutex> lock(mutex);
    script.push_back(std::move(step));
}

void FakeReader::send(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    writeAll(bytes);
}

void FakeReader::hangUp() {
    std::lock_guard<std::mutex> lock(mutex);
    closeMaster();
}

std::vector<std::string> FakeReader::frames() {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}

bool FakeReader::waitForFrames(size_t count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [&] { return received.size() >= count; });
}

bool FakeReader::waitScriptDone(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    // A step leaves the script after it has been played, so an empty script means the last answer
    // is already written, not just started.
    return changed.wait_for(lock, limit, [&] { return script.empty(); });
}

std::string FakeReader::frame(const std::string& data, char lead) {
    std::string bytes;
    if (lead != 0) {
        bytes += lead;
    }
    bytes += kStx;
    bytes += data;
    bytes += kEtx;
    // Covers the lead byte too, if there is one. For data "1" without a lead: 0x02 ^ 0x31 ^ 0x03 =
    // 0x30.
    bytes += checksum(bytes);
    return bytes;
}

char FakeReader::checksum(const std::string& bytes) {
    char bcc = 0;
    for (char byte : bytes) {
        bcc ^= byte;
    }
    return bcc;
}

void FakeReader::run() {
    std::string pending;
    for (;;) {
        int fd = -1;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping || masterFd < 0) {
                return;
            }
            fd = masterFd;
        }
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, kPollMs) <= 0 || (watched.revents & POLLIN) == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // Bytes stay in pending between reads, so a frame split over several reads is still
            // found whole.
            pending.append(buffer, static_cast<size_t>(n));
            takeFrames(pending);
        }
    }
}

// A command frame is complete with the byte after its ETX.
void FakeReader::takeFrames(std::string& pending) {
    for (;;) {
        const size_t start = pending.find(kStx);
        const size_t end = start == std::string::npos ? std::string::npos : pending.find(kEtx, start);
        // For STX, '1', ETX the end is 2 and the size 3, so the frame waits for its check byte;
        // with four bytes it is taken. The check byte is not verified.
        if (end == std::string::npos || end + 1 >= pending.size()) {
            return;
        }
        Step step{Step::Kind::Quiet, {}, 0};
        bool scripted = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(pending.substr(start, end + 2 - start));
            if (!script.empty()) {
                // Works on a copy and leaves the original queued, so waitScriptDone does not
                // return early. The lock ends with this block because play takes the same mutex.
                step = script.front();
                scripted = true;
            }
        }
        pending.erase(0, end + 2);
        if (scripted) {
            play(step);
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (scripted) {
            script.pop_front();
        }
        changed.notify_all();
    }
}

void FakeReader::play(const Step& step) {
    for (const auto& [delay, bytes] : step.parts) {
        // Sleeps without the lock, so send, hangUp and the waiting functions can run between
        // parts.
        std::this_thread::sleep_for(delay);
        std::lock_guard<std::mutex> lock(mutex);
        if (step.kind == Step::Kind::Paced) {
            writePaced(bytes, step.bitsPerSecond);
        } else {
            writeAll(bytes);
        }
    }
    if (step.kind == Step::Kind::HangUp) {
        std::lock_guard<std::mutex> lock(mutex);
        closeMaster();
    }
}

// The caller holds the mutex. Interrupted or refused writes are retried; another error, or a
// closed master, drops the remaining bytes without a report.
void FakeReader::writeAll(const std::string& bytes) {
    size_t sent = 0;
    while (masterFd >= 0 && sent < bytes.size()) {
        const ssize_t n = write(masterFd, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        }
    }
}

// Each byte leaves at its own due time, measured from the first, so the pace does not drift.
void FakeReader::writePaced(const std::string& bytes, unsigned long bitsPerSecond) {
    // At 9600 bits per second this is 1041666 nanoseconds a byte. The rate must not be zero.
    const long long byteNanos = static_cast<long long>(kBitsPerByte) * kNanosPerSecond / bitsPerSecond;
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (char byte : bytes) {
        addNanos(&due, byteNanos);
        // The due time is absolute, so sleeping again after a signal does not lengthen the wait.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
        }
        writeAll(std::string(1, byte));
    }
}

// Resetting the descriptor to -1 makes a second call do nothing, ends the worker loop and stops
// later writes.
void FakeReader::closeMaster() {
    if (masterFd >= 0) {
        close(masterFd);
        masterFd = -1;
    }
}
