#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// What a finished tempmon-cli run left: its exit code (-1 when it did not exit normally), standard
// output and standard error apart.
struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::vector<std::string> outLines() const;
};

// Where the started program's standard output goes, and whether it starts with SIGHUP ignored (as under
// nohup).
struct CliLaunch {
    enum class Out { Pipe, DevFull, Closed };
    Out out = Out::Pipe;
    bool hangupIgnored = false;
};

// tempmon-cli started for a test with pipes on its output; it inherits the test's environment (the COM
// mapping). Killed and reaped on destruction if still running.
class CliProcess {
public:
    // outPipeBytes: when not 0, the capacity of the standard output pipe (a slow reader of the results).
    explicit CliProcess(const std::vector<std::string>& args, int outPipeBytes = 0, CliLaunch launch = {});
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Waits until standard output holds at least the given number of lines; false on time-out or end.
    bool WaitForOutLines(size_t count, std::chrono::milliseconds timeout);
    // Waits until what the run printed so far satisfies done; false on time-out or end.
    bool WaitUntil(const std::function<bool(const CliResult&)>& done, std::chrono::milliseconds timeout);
    void Signal(int signalNumber);
    // Closes the test's end of the output pipe, as `| head -1` does after its line.
    void CloseOutput();
    CliResult Finish();
    // As Finish, but kills the program (exit code -1) when it has not ended within the time.
    CliResult FinishWithin(std::chrono::milliseconds timeout);

private:
    // Reads what is there within the wait; false when both pipes are at their end.
    bool Pump(int waitMs);

    ChildProcess process_;
    CliResult result_;
};

// Runs tempmon-cli to its end.
CliResult RunCli(const std::vector<std::string>& args);

// A scratch folder for one test (not made here): under the system's temporary folder, named for the test
// and unique to the run. Every COM name the program may open now points at a missing path inside it, so
// nothing reaches the machine's own ports until the test maps one to its simulator.
std::filesystem::path SealedScratch(const std::string& name);
