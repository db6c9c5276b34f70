#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A program started for a test and left running beside it: its output goes to a file, it dies with
// the test, and it is terminated and reaped on destruction.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& command, const std::string& outputFile);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // True while it has not exited.
    bool running();

private:
    pid_t pid_ = -1;
};
