#include "CliProcess.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

std::vector<std::string> CliResult::outLines() const {
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

CliProcess::CliProcess(const std::vector<std::string>& args, int outPipeBytes, CliLaunch launch) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (outPipeBytes != 0 && ::fcntl(outPipe[1], F_SETPIPE_SZ, outPipeBytes) < 0) {
        throw std::runtime_error("pipe size refused");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        if (launch.out == CliLaunch::Out::DevFull) {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, outPipe[1]);
            ::close(full);
        }
        // Never the terminal the tests run from: a console without commands would prompt on it.
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::close(nothing);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        if (launch.out == CliLaunch::Out::Closed) {
            ::close(STDOUT_FILENO);
        }
        if (launch.hangupIgnored) {
            ::signal(SIGHUP, SIG_IGN); // kept across exec, as nohup relies on
        }
        std::vector<char*> argv;
        std::string program = TEMPMON_CLI_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    if (launch.out != CliLaunch::Out::Pipe) {
        CloseOutput();
    }
}

CliProcess::~CliProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) {
        ::close(outFd_);
    }
    if (errFd_ >= 0) {
        ::close(errFd_);
    }
}

bool CliProcess::Pump(int waitMs) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (outFd_ < 0 && errFd_ < 0) {
        return false;
    }
    if (::poll(fds, 2, waitMs) <= 0) {
        return true;
    }
    int* descriptors[2] = {&outFd_, &errFd_};
    std::string* texts[2] = {&result_.out, &result_.err};
    for (int i = 0; i < 2; ++i) {
        if (*descriptors[i] < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t count = ::read(*descriptors[i], chunk, sizeof chunk);
        if (count > 0) {
            texts[i]->append(chunk, static_cast<size_t>(count));
        } else {
            ::close(*descriptors[i]);
            *descriptors[i] = -1;
        }
    }
    return outFd_ >= 0 || errFd_ >= 0;
}

bool CliProcess::WaitForOutLines(size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (static_cast<size_t>(std::count(result_.out.begin(), result_.out.end(), '\n')) < count) {
        if (std::chrono::steady_clock::now() > deadline || !Pump(50)) {
            return false;
        }
    }
    return true;
}

bool CliProcess::WaitUntil(const std::function<bool(const CliResult&)>& done,
                           std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done(result_)) {
        if (std::chrono::steady_clock::now() > deadline || !Pump(50)) {
            return false;
        }
    }
    return true;
}

void CliProcess::Signal(int signalNumber) {
    ::kill(pid_, signalNumber);
}

void CliProcess::CloseOutput() {
    if (outFd_ >= 0) {
        ::close(outFd_);
        outFd_ = -1;
    }
}

CliResult CliProcess::Finish() {
    while (Pump(1000)) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result_;
}

CliResult CliProcess::FinishWithin(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Pump(50)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
        }
    }
    return Finish();
}

CliResult RunCli(const std::vector<std::string>& args) {
    CliProcess process(args);
    return process.Finish();
}
