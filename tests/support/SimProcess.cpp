/*
 * Runs readersim as a child process for a test, with its log, control socket and, unless the
 * caller names a link, its terminal link in a fresh temporary directory. The constructor returns
 * only after the READY line, so the simulator can be used at once. Control lines go over one
 * socket that is opened on first use and kept, each answered by one line; received commands are
 * read back from the log file. stop ends the child before it removes the directory.
 */
#include "SimProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr int kStartTimeoutMs = 10000;
constexpr int kReplyTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 3000;

// False covers a timeout, an error and the end of the stream alike. One call appends whatever has
// arrived, which may be part of a line or several lines.
bool readWithTimeout(int fd, std::string& into, int timeoutMs) {
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, timeoutMs) <= 0) {
        return false;
    }
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool hasOption(const std::vector<std::string>& args, const std::string& name, std::string* value = nullptr) {
    auto found = std::find(args.begin(), args.end(), name);
    // An option standing last, with no value after it, counts as absent.
    if (found == args.end() || found + 1 == args.end()) {
        return false;
    }
    if (value) {
        *value = *(found + 1);
    }
    return true;
}
} // namespace

SimProcess::SimProcess(std::vector<std::string> args) {
    char pattern[] = "/tmp/readersim-test-XXXXXX";
    if (!::mkdtemp(pattern)) {
        throw std::runtime_error("SimProcess: cannot create a temporary directory");
    }
    directory_ = pattern;
    logPath_ = directory_ + "/commands.log";
    controlPath_ = directory_ + "/control.sock";
    // A link path given by the caller is copied into ptyPath_, so mapToCom works with either path;
    // one outside the directory is not removed by stop.
    if (!hasOption(args, "--link", &ptyPath_)) {
        ptyPath_ = directory_ + "/tty";
        args.insert(args.end(), {"--link", ptyPath_});
    }
    args.insert(args.end(), {"--log", logPath_, "--control", controlPath_});
    launch(args);
    try {
        awaitReady();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the child and the
        // directory are cleared away here.
        stop();
        throw;
    }
}

SimProcess::~SimProcess() {
    stop();
}

void SimProcess::launch(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {READERSIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildOptions options;
    options.in = ChildStream::Pipe;
    options.out = ChildStream::Pipe;
    options.deathSignal = SIGTERM;
    options.stopGraceMs = kStopTimeoutMs;
    process_ = std::make_unique<ChildProcess>(argv, options);
}

void SimProcess::awaitReady() {
    std::vector<std::string> banner;
    try {
        banner = process_->AwaitLine("READY", kStartTimeoutMs);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("SimProcess: readersim did not get ready: ") + e.what());
    }
    const std::string tcpPrefix = "TCP 127.0.0.1:";
    for (const std::string& line : banner) {
        if (line.compare(0, tcpPrefix.size(), tcpPrefix) == 0) {
            tcpPort_ = std::atoi(line.c_str() + tcpPrefix.size());
        }
    }
}

// Sets the variable in this process's own environment, replacing an earlier value: n = 3 sets
// DRAVLINK_COM3.
void SimProcess::mapToCom(int n) const {
    ::setenv(("DRAVLINK_COM" + std::to_string(n)).c_str(), ptyPath_.c_str(), 1);
}

std::string SimProcess::control(const std::string& line) {
    if (controlFd_ < 0) {
        controlFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and the last byte is left alone, so the path stays
        // null-terminated.
        std::strncpy(address.sun_path, controlPath_.c_str(), sizeof address.sun_path - 1);
        if (::connect(controlFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(controlFd_);
            // Marks the socket as not open, so the next call tries to connect again.
            controlFd_ = -1;
            throw std::runtime_error("SimProcess: cannot reach the control socket");
        }
    }
    std::string text = line + "\n";
    // MSG_NOSIGNAL turns a closed connection into an error here instead of a SIGPIPE that would
    // end the test program.
    if (::send(controlFd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("SimProcess: control line not sent");
    }
    return readReplyLine();
}

std::string SimProcess::readReplyLine() {
    std::size_t end;
    while ((end = replyBuffer_.find('\n')) == std::string::npos) {
        // The time limit applies to each read, not to the whole line.
        if (!readWithTimeout(controlFd_, replyBuffer_, kReplyTimeoutMs)) {
            throw std::runtime_error("SimProcess: no control reply");
        }
    }
    std::string reply = replyBuffer_.substr(0, end);
    // Bytes after the newline stay in the buffer for the next reply.
    replyBuffer_.erase(0, end + 1);
    return reply;
}

std::vector<std::string> SimProcess::receivedCommands() const {
    std::vector<std::string> commands;
    std::ifstream log(logPath_);
    for (std::string line; std::getline(log, line);) {
        commands.push_back(line);
    }
    return commands;
}

void SimProcess::clearLog() {
    // A log that does not exist yet has nothing to clear, so ENOENT is accepted.
    if (::truncate(logPath_.c_str(), 0) != 0 && errno != ENOENT) {
        throw std::runtime_error("SimProcess: cannot clear the log");
    }
}

// Can be called again without harm, as each part is reset once it is done. The quit line is sent
// only if a control connection was made; a child that ignores it is killed after the wait.
void SimProcess::stop() {
    if (process_ && controlFd_ >= 0) {
        ::send(controlFd_, "quit\n", 5, MSG_NOSIGNAL);
        if (!process_->WaitFor(kStopTimeoutMs)) {
            process_->Signal(SIGKILL);
        }
    }
    process_.reset(); // SIGTERM for one not told to quit, SIGKILL after the grace
    if (controlFd_ >= 0) {
        ::close(controlFd_);
        controlFd_ = -1;
    }
    if (!directory_.empty()) {
        // With an error code remove_all reports failure without throwing, which matters because
        // the destructor calls stop.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
        directory_.clear();
    }
}
