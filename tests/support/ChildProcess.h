#pragma once
// Every process a test starts besides itself: a program, or a function of the test run in a forked copy
// of it. A child never outlives the test (it gets deathSignal when the thread that started it ends, so a
// child started inside a thread's network namespace stays there), and destruction stops it and reaps it.

#include <csignal>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

enum class ChildStream {
    Inherit, // the test's own
    Null,    // /dev/null
    Pipe,    // a pipe whose other end the test holds (InFd, OutFd, ErrFd)
    File,    // output into a file: standard output truncates outFile, standard error appends to errFile
    Full,    // /dev/full: every write fails
    Closed,  // no descriptor at all
    Out      // standard error only: wherever standard output goes
};

struct ChildOptions {
    ChildStream in = ChildStream::Inherit;
    ChildStream out = ChildStream::Inherit;
    ChildStream err = ChildStream::Inherit;
    std::string outFile;
    std::string errFile;
    int outPipeBytes = 0;       // when not 0, the capacity of the standard output pipe
    bool searchPath = false;    // the program is a name looked up on PATH
    bool hangupIgnored = false; // SIGHUP ignored across exec, as under nohup
    int deathSignal = SIGKILL;
    int stopSignal = SIGTERM; // 0: Stop() only waits (for a child that was told to end)
    int stopGraceMs = 3000;   // then SIGKILL
};

class ChildProcess {
public:
    // Starts argv; throws when it cannot be started.
    explicit ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
    // Runs body in a forked copy of the test; what it returns is the exit status.
    explicit ChildProcess(const std::function<int()>& body, const ChildOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // The test's ends of the pipes, -1 for a stream that is no pipe or was closed.
    int InFd() const { return m_in; }
    int OutFd() const { return m_out; }
    int ErrFd() const { return m_err; }
    void CloseIn();
    void CloseOut();
    void CloseErr();

    // Reads standard output until a line that equals line and returns the lines before it; throws when
    // the time runs out or the output ends first. Bytes after that line stay unread.
    std::vector<std::string> AwaitLine(const std::string& line, int timeoutMs);
    // Standard output to its end.
    std::string ReadOut();

    // True while it has not ended.
    bool Running();
    void Signal(int signalNumber);
    // Waits for its end: the exit status, or -1 when a signal ended it.
    int Wait();
    // Waits at most timeoutMs; false when it is still running.
    bool WaitFor(int timeoutMs, int* status = nullptr);
    // Ends it with the stop signal, SIGKILL after the grace; as Wait.
    int Stop();

private:
    void Start(const std::function<void()>& inChild, const ChildOptions& options);

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    int m_status = -1;
    int m_stopSignal = SIGTERM;
    int m_stopGraceMs = 3000;
};

// Runs argv to its end: its exit status, or -1 when it could not run or a signal ended it.
int RunToEnd(const std::vector<std::string>& argv, const ChildOptions& options = {});

// Runs body in a forked child as the user "nobody" and returns the text the child reports.
std::string AsNobody(const std::function<std::string()>& body);

// A child process that opens a device, locks it with lock(fd) and keeps it until the holder goes.
class DeviceHolder {
public:
    DeviceHolder(const std::string& device, void (*lock)(int fd));

    // Whether the child has the device open and locked.
    bool Holding() const { return m_holding; }
    pid_t Pid() const { return m_child.Pid(); }

private:
    ChildProcess m_child;
    bool m_holding = false;
};
