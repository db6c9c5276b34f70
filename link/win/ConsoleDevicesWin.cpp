// Windows: a COM port is never the system's console, so there is nothing to skip or refuse.
#include "ConsoleDevices.h"

std::set<std::string> consoleNames() {
    return {};
}

bool isConsoleDevice(const std::string&, const std::set<std::string>&) {
    return false;
}
