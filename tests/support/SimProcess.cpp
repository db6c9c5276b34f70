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
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr int kStartTimeoutMs = 10000;
constexpr int kReplyTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 3000;
constexpr int kStopPollMs = 5;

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
    if (!hasOption(args, "--link", &ptyPath_)) {
        ptyPath_ = directory_ + "/tty";
        args.insert(args.end(), {"--link", ptyPath_});
    }
    args.insert(args.end(), {"--log", logPath_, "--control", controlPath_});
    launch(args);
    try {
        awaitReady();
    } catch (...) {
        stop();
        throw;
    }
}

SimProcess::~SimProcess() {
    stop();
}

void SimProcess::launch(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("SimProcess: cannot create pipes");
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(READERSIM_PATH));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        // Never outlive the test that started us.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(READERSIM_PATH, argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdinFd_ = in[1];
    stdoutFd_ = out[0];
    if (pid_ < 0) {
        throw std::runtime_error("SimProcess: cannot fork");
    }
}

void SimProcess::awaitReady() {
    std::string output;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (output.find("READY\n") == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readWithTimeout(stdoutFd_, output, static_cast<int>(left.count()))) {
            throw std::runtime_error("SimProcess: readersim did not get ready; it said: " + output);
        }
    }
    std::size_t tcp = output.find("TCP 127.0.0.1:");
    if (tcp != std::string::npos) {
        tcpPort_ = std::atoi(output.c_str() + tcp + std::strlen("TCP 127.0.0.1:"));
    }
}

void SimProcess::mapToCom(int n) const {
    ::setenv(("DRAVLINK_COM" + std::to_string(n)).c_str(), ptyPath_.c_str(), 1);
}

std::string SimProcess::control(const std::string& line) {
    if (controlFd_ < 0) {
        controlFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, controlPath_.c_str(), sizeof address.sun_path - 1);
        if (::connect(controlFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(controlFd_);
            controlFd_ = -1;
            throw std::runtime_error("SimProcess: cannot reach the control socket");
        }
    }
    std::string text = line + "\n";
    if (::send(controlFd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("SimProcess: control line not sent");
    }
    return readReplyLine();
}

std::string SimProcess::readReplyLine() {
    std::size_t end;
    while ((end = replyBuffer_.find('\n')) == std::string::npos) {
        if (!readWithTimeout(controlFd_, replyBuffer_, kReplyTimeoutMs)) {
            throw std::runtime_error("SimProcess: no control reply");
        }
    }
    std::string reply = replyBuffer_.substr(0, end);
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
    if (::truncate(logPath_.c_str(), 0) != 0 && errno != ENOENT) {
        throw std::runtime_error("SimProcess: cannot clear the log");
    }
}

void SimProcess::stop() {
    if (pid_ > 0) {
        if (controlFd_ >= 0) {
            ::send(controlFd_, "quit\n", 5, MSG_NOSIGNAL);
        } else {
            ::kill(pid_, SIGTERM);
        }
        int status = 0;
        int waitedMs = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (waitedMs >= kStopTimeoutMs) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
            waitedMs += kStopPollMs;
        }
        pid_ = -1;
    }
    for (int* fd : {&controlFd_, &stdinFd_, &stdoutFd_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
        directory_.clear();
    }
}
