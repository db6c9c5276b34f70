/*
 * Runs the simulated reader on one event loop. Bytes from the pseudo-terminal and TCP clients are
 * assembled into frames per line and handed to the device, whose replies are queued with their
 * delay and sent when due. Control lines from standard input or the Unix socket go to an
 * interpreter working on the same device. start() has to succeed before run(), because it
 * registers the descriptors the loop waits on. Signals, a quit request and a failed replug all set
 * one flag that ends run().
 */
#include "Simulator.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {
constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kMaxControlLine = 4096;
constexpr int64_t kUsPerMs = 1000;

// A steady clock, so changing the system time neither stretches nor shortens reply delays.
int64_t monotonicUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Continues after partial writes and interruptions, and waits up to 100 ms at a time for room on a
// full descriptor. On any other error the rest of the text is dropped without a report.
void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            pollfd wait{fd, POLLOUT, 0};
            ::poll(&wait, 1, 100);
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}
} // namespace

Simulator::Simulator(const SimOptions& options, ReaderDevice& device)
    : options_(options), device_(device), interpreter_(device), pty_(options.linkPath),
      startUs_(monotonicUs()) {}

Simulator::~Simulator() {
    lines_.clear();
    for (auto& [fd, client] : controlClients_) {
        // Standard input was not opened by this class, so it is left open.
        if (!client.isStdin) {
            ::close(fd);
        }
    }
    if (signalFd_ >= 0) {
        ::close(signalFd_);
    }
}

int64_t Simulator::nowUs() const {
    return monotonicUs() - startUs_;
}

bool Simulator::start(std::string& error) {
    if (!options_.logPath.empty() && !device_.log().open(options_.logPath, error)) {
        return false;
    }
    if (!pty_.open(error)) {
        return false;
    }
    attachPty();
    std::printf("PTY %s\n", pty_.devicePath().c_str());
    if (options_.tcpPort != SimOptions::kNoTcp) {
        if (!tcp_.listenLoopback(options_.tcpPort, error)) {
            return false;
        }
        loop_.watch(tcp_.fd(), POLLIN, [this](short) {
            int fd = tcp_.accept();
            if (fd >= 0) {
                addLine(fd);
            }
        });
        // Prints the port held by the listener rather than the option, because with port 0 the
        // system picks one.
        std::printf("TCP 127.0.0.1:%d\n", tcp_.port());
    }
    if (!options_.controlPath.empty()) {
        if (!control_.listenUnix(options_.controlPath, error)) {
            return false;
        }
        loop_.watch(control_.fd(), POLLIN, [this](short) {
            int fd = control_.accept();
            if (fd >= 0) {
                addControlClient(fd, false);
            }
        });
    }
    addControlClient(STDIN_FILENO, true);
    watchSignals();
    // Printed last, so whoever waits for READY finds the listeners open. The flush matters when
    // stdout is a pipe, where the text would otherwise stay in the buffer.
    std::printf("READY\n");
    std::fflush(stdout);
    return true;
}

void Simulator::watchSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    // The signals have to be blocked first; otherwise their default action would end the process
    // before the descriptor could report them.
    signalFd_ = ::signalfd(-1, &signals, SFD_CLOEXEC);
    loop_.watch(signalFd_, POLLIN, [this](short) { quit_ = true; });
}

int Simulator::run() {
    while (!quit_) {
        loop_.runOnce(nextTimeoutUs());
        flushOutputs();
    }
    return 0;
}

void Simulator::attachPty() {
    ptyMaster_ = pty_.takeMaster();
    addLine(ptyMaster_);
}

void Simulator::addLine(int fd) {
    // The callback captures the descriptor and looks the line up on each event, so it holds no
    // pointer to a HostLine.
    auto line = std::make_unique<HostLine>(fd, options_.baud);
    line->watchId = loop_.watch(fd, POLLIN, [this, fd](short revents) { onLineEvent(fd, revents); });
    lines_[fd] = std::move(line);
}

void Simulator::dropLine(int fd) {
    auto found = lines_.find(fd);
    if (found != lines_.end()) {
        loop_.unwatch(found->second->watchId);
        lines_.erase(found);
    }
}

void Simulator::onLineEvent(int fd, short revents) {
    HostLine& line = *lines_.at(fd);
    if (revents & POLLOUT) {
        line.output().flush(fd, nowUs());
        updateOutputWatch(line);
    }
    // Hang-ups and errors also go on to the read, which reports them as an end or an error and so
    // leads to the cleanup below.
    if (!(revents & (POLLIN | POLLHUP | POLLERR))) {
        return;
    }
    char buffer[kReadChunk];
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (count <= 0) {
        // A TCP client went away. The pseudo-terminal never ends here: its terminal side stays held open.
        if (fd != ptyMaster_) {
            dropLine(fd);
        }
        return;
    }
    for (ssize_t i = 0; i < count; ++i) {
        FrameReceiver::Result result = line.receiver().feed(static_cast<uint8_t>(buffer[i]));
        if (result != FrameReceiver::Result::Pending) {
            // A hang-up destroys this line: the rest of the buffer was meant for it, not for the new
            // terminal (which may even have the same descriptor number and address).
            if (!onFrame(line, result == FrameReceiver::Result::Frame)) {
                return;
            }
        }
    }
}

// Returns false when the line has been destroyed, after which the caller must not touch it. A
// frame with a bad checksum is passed on too, leaving the answer to the device.
bool Simulator::onFrame(HostLine& line, bool checksumOk) {
    DeviceReply reply = device_.onFrame(line.receiver().command(), checksumOk, nowMs());
    if (reply.hangUp) {
        hangUp(line);
        return false;
    }
    // A new command ends whatever the reader was still sending for the previous one.
    line.output().clear();
    // The delay counts from now: a delayMs of 250 makes the bytes due 250000 microseconds later.
    line.output().push(reply.bytes, nowUs() + reply.delayMs * kUsPerMs);
    line.output().flush(line.fd(), nowUs());
    updateOutputWatch(line);
    return true;
}

void Simulator::hangUp(HostLine& line) {
    // Copied first, because dropLine destroys the object that line refers to.
    int fd = line.fd();
    // The old watch and map entry go before the replug, since the new terminal may get the same
    // descriptor number and would collide with them.
    dropLine(fd);
    if (fd != ptyMaster_) {
        return;
    }
    std::string error;
    if (!pty_.replug(error)) {
        std::fprintf(stderr, "readersim: %s\n", error.c_str());
        quit_ = true;
        return;
    }
    attachPty();
}

void Simulator::updateOutputWatch(HostLine& line) {
    // POLLOUT is requested only while bytes are due. An idle descriptor is nearly always writable,
    // so a permanent request would wake the loop without pause.
    bool waitForRoom = !line.output().empty() && line.output().waitUs(nowUs()) == 0;
    loop_.setEvents(line.watchId, waitForRoom ? POLLIN | POLLOUT : POLLIN);
}

void Simulator::flushOutputs() {
    int64_t now = nowUs();
    for (auto& [fd, line] : lines_) {
        if (!line->output().empty() && line->output().waitUs(now) == 0) {
            line->output().flush(fd, now);
        }
        updateOutputWatch(*line);
    }
}

int64_t Simulator::nextTimeoutUs() {
    int64_t timeout = EventLoop::kForever;
    int64_t now = nowUs();
    for (auto& [fd, line] : lines_) {
        int64_t wait = line->output().waitUs(now);
        // Bytes due now wait for POLLOUT instead of a timer. They may have fallen due since the last
        // flush decided the watch, so arm POLLOUT here too, or the loop would sleep on them.
        if (wait == 0 && !line->output().empty()) {
            loop_.setEvents(line->watchId, POLLIN | POLLOUT);
        }
        // Keeps the shortest positive wait: lines due in 3000 and 1200 microseconds give 1200. The
        // separate test for kForever lets the first wait replace it whatever its numeric value.
        if (wait > 0 && (timeout == EventLoop::kForever || wait < timeout)) {
            timeout = wait;
        }
    }
    return timeout;
}

void Simulator::addControlClient(int fd, bool isStdin) {
    int id = loop_.watch(fd, POLLIN, [this, fd](short) { onControlInput(fd); });
    controlClients_[fd] = ControlClient{fd, id, {}, isStdin};
}

void Simulator::dropControlClient(int fd) {
    auto found = controlClients_.find(fd);
    if (found == controlClients_.end()) {
        return;
    }
    loop_.unwatch(found->second.watchId);
    // Without stdin the simulator keeps running; only the control socket or a signal can stop it then.
    if (!found->second.isStdin) {
        ::close(fd);
    }
    controlClients_.erase(found);
}

void Simulator::onControlInput(int fd) {
    char buffer[kReadChunk];
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (count <= 0) {
        dropControlClient(fd);
        return;
    }
    ControlClient& client = controlClients_.at(fd);
    client.input.append(buffer, static_cast<std::size_t>(count));
    std::size_t end;
    // One read may hold several lines or only part of one. "temp 2" stays in the buffer until "5"
    // and a newline arrive, and then runs as "temp 25".
    while ((end = client.input.find('\n')) != std::string::npos) {
        std::string line = client.input.substr(0, end);
        client.input.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::string reply = executeControl(line) + "\n";
        writeAll(client.isStdin ? STDOUT_FILENO : fd, reply);
    }
    // Checked after the complete lines are taken out, so the limit applies to the unfinished
    // remainder only.
    if (client.input.size() > kMaxControlLine) {
        writeAll(client.isStdin ? STDOUT_FILENO : fd, "ERR line too long\n");
        client.input.clear();
    }
}

std::string Simulator::executeControl(const std::string& line) {
    // Answered here because the path belongs to the pseudo-terminal, while the interpreter is
    // constructed with the device alone.
    if (line == "pty") {
        return "OK " + pty_.devicePath();
    }
    std::string reply = interpreter_.execute(line, nowMs());
    // Combined with the old value so that a stop already requested by a signal is not undone. The
    // reply is still written, as run() tests the flag only between rounds.
    quit_ = quit_ || interpreter_.quitRequested();
    return reply;
}
