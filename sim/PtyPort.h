#pragma once

#include <string>

// The pseudo-terminal that stands in for the reader's serial port. The simulator keeps its own
// descriptor of the terminal side open (unlocked, raw), so hosts may close and reopen it at will.
class PtyPort {
public:
    explicit PtyPort(std::string linkPath) : linkPath_(std::move(linkPath)) {}
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    bool open(std::string& error);
    // Closes both sides, as a pulled cable does (the host sees a hang-up), then plugs in a new terminal.
    bool replug(std::string& error);
    // Hands the master descriptor over to the caller, who closes it.
    int takeMaster();
    const std::string& devicePath() const { return devicePath_; }

private:
    void closeAll();
    bool updateLink(std::string& error);

    std::string linkPath_;
    std::string devicePath_;
    int master_ = -1;
    int terminalHold_ = -1;
};
