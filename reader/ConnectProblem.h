#pragma once

#include <string>
#include <vector>

// Why connecting to a reader failed, in words a user can act on. Free of any window toolkit, so that
// the window program and the command-line program show the same texts.
struct ConnectProblem {
    std::string port;             // as the user named it: COM3, /dev/ttyUSB0, 192.168.1.10
    int status = 0;               // the link library's status of the step that failed (0: it answered)
    std::string systemReason;     // what dravlink_last_reason told, e.g. "Permission denied: /dev/ttyUSB0"
    std::string answeredFamily;   // the family a reader answered with that this program does not know
    unsigned answerTimeoutMs = 0; // how long an answer was awaited
    bool systemConsole = false;   // the path is the machine's console and was never opened
};

// True when name is a device path ("/...") that is, or leads to, a terminal the kernel uses as the
// machine's console (/proc/consoles, /sys/class/tty/console/active; below DRAVLINK_SYSTEM_ROOT when set).
// The scan never counts such a device; named by its path it is refused the same way.
bool IsSystemConsole(const std::string& name);

// One or two sentences; empty when there is nothing to explain.
std::string DescribeConnectProblem(const ConnectProblem& problem, const std::string& procRoot = "/proc");

// The processes that have path (or the device it leads to) open, as "name (pid N)", as far as this
// process may look at their descriptors.
std::vector<std::string> ProcessesHolding(const std::string& path, const std::string& procRoot = "/proc");

#ifdef _WIN32
// Windows' words for a port the system refused (error: the system's text, as the link library gives it),
// naming the COM port and Device Manager; empty when the error is not one of those.
std::string DescribeWindowsPortProblem(const std::string& port, const std::string& error);
#endif

// The device a path leads to through its links (a by-id entry to /dev/ttyUSB0), or the path itself when it
// cannot be resolved.
std::string CanonicalDevicePath(const std::string& path);
