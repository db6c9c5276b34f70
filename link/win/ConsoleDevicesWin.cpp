// Windows: a COM port is never the system's console, so there is nothing to skip or refuse.
#include "ConsoleDevices.h"

std::set<std::string> consoleNames() {
    return {};
}

bool isConsoleDevice(const std::string&, const std::set<std::string>&) {
    return false;
}

// No system root to put in front, and COM names have no links to resolve.
std::string underSystemRoot(const char* path) {
    return path;
}

std::string canonicalPath(const std::string& path) {
    return path;
}
