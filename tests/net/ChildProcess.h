#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Runs a command (no shell, its output dropped) and returns its exit status, or -1 when it could not run.
int RunAndWait(const std::vector<std::string>& command);

// A peer program for a test: started from the calling thread (so inside that thread's network
// namespace), ready once it printed a line "READY"; terminated and reaped when destroyed. It dies
// with the test if the test dies.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& command); // throws when it does not get ready
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The lines it printed before READY.
    const std::vector<std::string>& banner() const { return banner_; }

private:
    void WaitForReady(int outputFd);

    pid_t pid_ = -1;
    std::vector<std::string> banner_;
};
