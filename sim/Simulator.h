#pragma once

#include "ControlInterpreter.h"
#include "EventLoop.h"
#include "HostLine.h"
#include "ListeningSocket.h"
#include "PtyPort.h"
#include "ReaderDevice.h"
#include "SimOptions.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The event loop of readersim: host lines (pseudo-terminal, TCP clients) in, answers out, and the control
// lines from stdin and the control socket.
class Simulator {
public:
    Simulator(const SimOptions& options, ReaderDevice& device);
    ~Simulator();

    // Opens every endpoint and prints the PTY, TCP and READY lines.
    bool start(std::string& error);
    int run();

private:
    struct ControlClient {
        int fd;
        int watchId;
        std::string input;
        bool isStdin;
    };

    int64_t nowUs() const;
    int64_t nowMs() const { return nowUs() / 1000; }
    void attachPty();
    void addLine(int fd);
    void onLineEvent(int fd, short revents);
    void dropLine(int fd);
    // False when the frame hung the line up (the line is gone).
    bool onFrame(HostLine& line, bool checksumOk);
    void hangUp(HostLine& line);
    void updateOutputWatch(HostLine& line);
    int64_t nextTimeoutUs();
    void flushOutputs();
    void addControlClient(int fd, bool isStdin);
    void onControlInput(int fd);
    void dropControlClient(int fd);
    std::string executeControl(const std::string& line);
    void watchSignals();

    SimOptions options_;
    ReaderDevice& device_;
    ControlInterpreter interpreter_;
    EventLoop loop_;
    PtyPort pty_;
    int ptyMaster_ = -1;
    ListeningSocket tcp_;
    ListeningSocket control_;
    std::map<int, std::unique_ptr<HostLine>> lines_;
    std::map<int, ControlClient> controlClients_;
    int signalFd_ = -1;
    int64_t startUs_;
    bool quit_ = false;
};
