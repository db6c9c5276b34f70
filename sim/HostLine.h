#pragma once

#include "FrameReceiver.h"
#include "OutputQueue.h"

// One byte stream to a host (the pseudo-terminal's master side or one TCP client) with its frame
// receiver and its queue of answer bytes. Owns the descriptor.
class HostLine {
public:
    HostLine(int fd, long baud) : fd_(fd), output_(baud) {}
    ~HostLine();
    HostLine(const HostLine&) = delete;
    HostLine& operator=(const HostLine&) = delete;

    int fd() const { return fd_; }
    FrameReceiver& receiver() { return receiver_; }
    OutputQueue& output() { return output_; }
    int watchId = 0;

private:
    int fd_;
    FrameReceiver receiver_;
    OutputQueue output_;
};
