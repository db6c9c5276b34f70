// The terminals the kernel uses as the machine's console. Writing reader frames there would write to the
// console, and waiting for an answer there would wait for nothing: the scan skips them, and a device
// named by its path is refused. Internal to the library and the reader session; never exported.
#ifndef DRAVLINK_CONSOLEDEVICES_H
#define DRAVLINK_CONSOLEDEVICES_H

#include <set>
#include <string>

// The console's terminal names as /proc/consoles and /sys/class/tty/console/active give them ("ttyS0",
// "tty0"), read below DRAVLINK_SYSTEM_ROOT when that is set, so that a test can declare a terminal of its
// own (e.g. "pts/3") to be the console.
std::set<std::string> consoleNames();

// True when path, or the device it leads to through its links, is one of the consoles: by its name under
// /dev ("pts/3" for /dev/pts/3) or by its last path element ("ttyS0").
bool isConsoleDevice(const std::string& path, const std::set<std::string>& consoles);

// path ("/dev", "/proc/consoles") below DRAVLINK_SYSTEM_ROOT when that is set, so that a test can show the
// library a machine of its own making.
std::string underSystemRoot(const char* path);

// The device a path leads to through its links (a by-id entry to /dev/ttyUSB0), or the path itself when it
// cannot be resolved.
std::string canonicalPath(const std::string& path);

#endif
