#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

// A devserver started from the calling thread (inside its network namespace), ready once it printed
// READY, with a record file of its own: what it received, one entry a line.
class DeviceServerPeer {
public:
    DeviceServerPeer(const std::string& address, const std::string& mac, std::vector<std::string> extra = {});
    ~DeviceServerPeer();

    std::vector<std::string> Received() const;
    // Waits (briefly) until the record holds the line; true when it does.
    bool WaitForRecord(const std::string& line, int timeoutMs = 2000) const;

private:
    std::string logPath_;
    std::unique_ptr<ChildProcess> process_;
};
