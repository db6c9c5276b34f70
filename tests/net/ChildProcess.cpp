/*
 * Starts helper programs for the tests with fork and exec, either to run to their end or to stay
 * up as a peer in the background. A peer's standard output goes into a pipe, and the constructor
 * reads it line by line until READY, collecting the earlier lines for banner(). From then on the
 * object owns the process, and its destructor ends and reaps it.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Applies to each wait, not in total: any output from the peer starts the 5000 ms anew.
constexpr int readyTimeoutMs = 5000;

// The pointers lead into command's strings, so command must outlive the exec.
std::vector<char*> Argv(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& arg : command) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int RunAndWait(const std::vector<std::string>& command) {
    std::vector<char*> argv = Argv(command);
    pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return WaitFor(pid);
}

ChildProcess::ChildProcess(const std::vector<std::string>& command) {
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<char*> argv = Argv(command);
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl; this catches one that died
        // before.
        if (getppid() != parent) {
            _exit(1);
        }
        dup2(output[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held the write end, read would never report the end of output.
    close(output[1]);
    if (pid_ < 0) {
        close(output[0]);
        throw std::runtime_error("fork failed");
    }
    try {
        WaitForReady(output[0]);
    } catch (...) {
        close(output[0]);
        // A throwing constructor gets no destructor call, so the child has to be killed and reaped
        // here.
        kill(pid_, SIGKILL);
        WaitFor(pid_);
        throw;
    }
    close(output[0]);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        WaitFor(pid_);
    }
}

void ChildProcess::WaitForReady(int outputFd) {
    std::string pending;
    for (;;) {
        pollfd readable{outputFd, POLLIN, 0};
        if (poll(&readable, 1, readyTimeoutMs) <= 0) {
            throw std::runtime_error("peer did not get ready");
        }
        char buffer[256];
        ssize_t length = read(outputFd, buffer, sizeof buffer);
        if (length <= 0) {
            throw std::runtime_error("peer ended before it was ready");
        }
        // One read may bring part of a line or several lines; the unfinished tail waits in
        // pending.
        pending.append(buffer, static_cast<size_t>(length));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "READY") {
                return;
            }
            banner_.push_back(line);
        }
    }
}
