/*
 * Starts child processes, connects their streams and makes sure they are reaped. Both constructors
 * wrap their work in a callable for Start, which makes the pipes, forks, places the streams in the
 * child and runs the callable there. The parent keeps the other pipe ends for AwaitLine and
 * ReadOut. Waiting goes through WaitFor, which stores the exit status and sets m_pid to -1, so
 * that later calls return the stored status and signal no reused process id. RunToEnd, AsNobody
 * and DeviceHolder are built on this class.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// An exec fails only after the fork, so the parent sees it as this exit status and not as an
// exception.
constexpr int kExecFailed = 127;
constexpr int kWaitPollMs = 5;

// The pointers lead into words, which has to outlive the result; exec needs the closing null
// pointer.
std::vector<char*> Argv(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

int StatusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

// In the child: puts what the options ask for on target (0, 1 or 2); the test's own end stays with it.
void Place(ChildStream stream, int target, int pipeEnd, const std::string& file, bool append) {
    int fd = -1;
    switch (stream) {
    case ChildStream::Inherit:
    case ChildStream::Out:
        return;
    case ChildStream::Null:
        fd = open("/dev/null", target == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        break;
    case ChildStream::Pipe:
        fd = pipeEnd;
        break;
    case ChildStream::File:
        fd = open(file.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
        break;
    case ChildStream::Full:
        fd = open("/dev/full", O_WRONLY);
        break;
    case ChildStream::Closed:
        close(target);
        return;
    }
    // The copy made by dup2 has no close-on-exec flag, so it survives the exec while the original
    // pipe end goes away.
    if (fd < 0 || dup2(fd, target) < 0) {
        _exit(kExecFailed);
    }
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (argv.empty()) {
        throw std::invalid_argument("ChildProcess: no program");
    }
    const std::vector<char*> words = Argv(argv);
    const bool searchPath = options.searchPath;
    Start(
        [&words, searchPath] {
            if (searchPath) {
                execvp(words[0], words.data());
            } else {
                execv(words[0], words.data());
            }
            _exit(kExecFailed);
        },
        options);
}

ChildProcess::ChildProcess(const std::function<int()>& body, const ChildOptions& options) {
    // _exit skips the exit handlers and stdio buffers copied from the test, so body has to flush
    // any buffered output itself.
    Start([&body] { _exit(body()); }, options);
}

void ChildProcess::Start(const std::function<void()>& inChild, const ChildOptions& options) {
    m_stopSignal = options.stopSignal;
    m_stopGraceMs = options.stopGraceMs;
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // Streams that are no pipe keep -1. Close-on-exec keeps these ends out of other programs
    // started meanwhile; a stray write end there would hold back the end of the output.
    if ((options.in == ChildStream::Pipe && pipe2(in, O_CLOEXEC) != 0) ||
        (options.out == ChildStream::Pipe && pipe2(out, O_CLOEXEC) != 0) ||
        (options.err == ChildStream::Pipe && pipe2(err, O_CLOEXEC) != 0)) {
        throw std::runtime_error("ChildProcess: no pipe");
    }
    // Needs out to be a pipe: otherwise out[1] is -1 and fcntl fails.
    if (options.outPipeBytes != 0 && fcntl(out[1], F_SETPIPE_SZ, options.outPipeBytes) < 0) {
        throw std::runtime_error("ChildProcess: pipe size refused");
    }
    // Taken before the fork: the death signal covers only a parent that ends after prctl, and a
    // changed getppid() reveals one that ended earlier.
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, options.deathSignal);
        if (getppid() != parent) {
            _exit(1); // the test ended before the child could ask for its death signal
        }
        Place(options.in, STDIN_FILENO, in[0], {}, false);
        Place(options.out, STDOUT_FILENO, out[1], options.outFile, false);
        // Standard output is already in place here, so standard error follows it to its final
        // target.
        if (options.err == ChildStream::Out) {
            dup2(STDOUT_FILENO, STDERR_FILENO);
        } else {
            Place(options.err, STDERR_FILENO, err[1], options.errFile, true);
        }
        if (options.hangupIgnored) {
            signal(SIGHUP, SIG_IGN);
        }
        inChild();
        _exit(kExecFailed);
    }
    // If the parent kept out[1] open, ReadOut would never see the end of the output.
    for (int fd : {in[0], out[1], err[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
    // The destructor does not run when a constructor throws, so the remaining ends are closed
    // here.
    if (m_pid < 0) {
        CloseIn();
        CloseOut();
        CloseErr();
        throw std::runtime_error("ChildProcess: cannot fork");
    }
}

ChildProcess::~ChildProcess() {
    // Stopped before the pipes close, so a child still writing during its grace period gets no
    // SIGPIPE.
    Stop();
    CloseIn();
    CloseOut();
    CloseErr();
}

void ChildProcess::CloseIn() {
    if (m_in >= 0) {
        close(m_in);
        m_in = -1;
    }
}

void ChildProcess::CloseOut() {
    if (m_out >= 0) {
        close(m_out);
        m_out = -1;
    }
}

void ChildProcess::CloseErr() {
    if (m_err >= 0) {
        close(m_err);
        m_err = -1;
    }
}

std::vector<std::string> ChildProcess::AwaitLine(const std::string& line, int timeoutMs) {
    std::vector<std::string> before;
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // One byte at a time: what follows the line stays in the pipe for the test.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{m_out, POLLIN, 0};
        // The deadline covers the whole search, not each byte. Testing left first also keeps a
        // negative timeout from poll, which would wait forever.
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            throw std::runtime_error("ChildProcess: no line \"" + line + "\" in time; it said: " + pending);
        }
        char byte = 0;
        if (read(m_out, &byte, 1) != 1) {
            throw std::runtime_error("ChildProcess: ended before \"" + line + "\"; it said: " + pending);
        }
        if (byte != '\n') {
            pending += byte;
        } else if (pending == line) {
            return before;
        } else {
            before.push_back(pending);
            pending.clear();
        }
    }
}

std::string ChildProcess::ReadOut() {
    std::string text;
    char buffer[4096];
    // Ends when the last write end is closed, so a grandchild that inherited the stream prolongs
    // it; an interrupted read is repeated.
    for (ssize_t n; (n = read(m_out, buffer, sizeof buffer)) != 0;) {
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    return text;
}

bool ChildProcess::Running() {
    return !WaitFor(0);
}

void ChildProcess::Signal(int signalNumber) {
    if (m_pid > 0) {
        kill(m_pid, signalNumber);
    }
}

int ChildProcess::Wait() {
    int status = -1;
    while (m_pid > 0 && !WaitFor(-1, &status)) {
    }
    return m_status;
}

// A negative timeout blocks, 0 checks once, and a positive one polls every 5 ms. The deadline is
// tested after waitpid, so a child that has ended is noticed even with 0.
bool ChildProcess::WaitFor(int timeoutMs, int* status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pid > 0) {
        int waitStatus = 0;
        const pid_t ended = waitpid(m_pid, &waitStatus, timeoutMs < 0 ? 0 : WNOHANG);
        if (ended == m_pid) {
            m_status = StatusOf(waitStatus);
            m_pid = -1;
            break;
        }
        if (ended < 0 && errno != EINTR) {
            m_pid = -1; // not our child any more: nothing to wait for
            break;
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (ended == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitPollMs));
        }
    }
    if (status != nullptr) {
        *status = m_status;
    }
    return true;
}

// With stop signal 0 the child gets the grace period to end by itself; SIGKILL follows in that
// case too.
int ChildProcess::Stop() {
    if (m_pid <= 0) {
        return m_status;
    }
    if (m_stopSignal != 0) {
        kill(m_pid, m_stopSignal);
    }
    if (!WaitFor(m_stopGraceMs)) {
        kill(m_pid, SIGKILL);
    }
    return Wait();
}

int RunToEnd(const std::vector<std::string>& argv, const ChildOptions& options) {
    try {
        ChildProcess child(argv, options);
        return child.Wait();
    } catch (const std::exception&) {
        // Reached for an empty argv, a failed pipe or a failed fork; a program that cannot be
        // executed returns 127.
        return -1;
    }
}

std::string AsNobody(const std::function<std::string()>& body) {
    ChildOptions options;
    options.out = ChildStream::Pipe;
    ChildProcess child(
        [&body] {
            constexpr uid_t kNobody = 65534;
            // The user id goes last, because without root's rights the groups could no longer be
            // changed.
            const bool dropped = setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
            const std::string result = dropped ? body() : "cannot become nobody";
            return write(STDOUT_FILENO, result.data(), result.size()) < 0 ? 1 : 0;
        },
        options);
    return child.ReadOut();
}

namespace {

// The holder only sleeps and has nothing to tidy up, so it is killed without a grace period.
ChildOptions HolderOptions() {
    ChildOptions options;
    options.out = ChildStream::Pipe;
    options.stopSignal = SIGKILL;
    return options;
}

} // namespace

DeviceHolder::DeviceHolder(const std::string& device, void (*lock)(int fd))
    : m_child(
          [&device, lock] {
              const int held = open(device.c_str(), O_RDWR | O_NOCTTY);
              lock(held);
              const ssize_t written = write(STDOUT_FILENO, "HOLDING\n", 8);
              // Keeps the process, and with it the open descriptor, until the signal from Stop.
              pause();
              return written < 0 ? 1 : 0;
          },
          HolderOptions()) {
    try {
        // The line is written after lock returns, so the constructor does not finish early;
        // without it in 10 seconds, Holding() is false.
        m_child.AwaitLine("HOLDING", 10000);
        m_holding = true;
    } catch (const std::exception&) {
        m_holding = false;
    }
}
