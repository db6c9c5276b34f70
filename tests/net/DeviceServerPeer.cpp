/*
 * Runs a devserver as a child process and reads back what it recorded. The two sides share nothing
 * but a temporary file, which the child gets by path and which is read afresh for every query. The
 * constructor waits for the READY line, so a test can send messages as soon as it has the object.
 */
#include "DeviceServerPeer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kReadyTimeoutMs = 5000;

// mkstemp creates the file, which keeps the name unique among test programs running side by side;
// the descriptor is not needed, as the child opens the path itself.
std::string TempLogPath() {
    char path[] = "/tmp/devserver-XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) {
        close(fd);
    }
    return path;
}

} // namespace

DeviceServerPeer::DeviceServerPeer(const std::string& address, const std::string& mac,
                                   std::vector<std::string> extra)
    : logPath_(TempLogPath()) {
    std::vector<std::string> command = {DEVSERVER_PATH, "--address", address, "--mac", mac,
                                        "--log",        logPath_};
    command.insert(command.end(), extra.begin(), extra.end());
    ChildOptions options;
    options.out = ChildStream::Pipe;
    process_ = std::make_unique<ChildProcess>(command, options);
    process_->AwaitLine("READY", kReadyTimeoutMs);
}

DeviceServerPeer::~DeviceServerPeer() {
    // The process goes first, so that its record file is not removed while it may still be
    // writing.
    process_.reset();
    std::remove(logPath_.c_str());
}

// A file that cannot be opened gives an empty list, the same as a device that recorded nothing.
std::vector<std::string> DeviceServerPeer::Received() const {
    std::vector<std::string> lines;
    std::ifstream log(logPath_);
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Compares whole lines and looks at the record before the clock, so even a timeout of 0 gets one
// look.
bool DeviceServerPeer::WaitForRecord(const std::string& line, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::vector<std::string> lines = Received();
        if (std::find(lines.begin(), lines.end(), line) != lines.end()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
