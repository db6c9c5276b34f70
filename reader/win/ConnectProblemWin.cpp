// Windows: no program can list which other programs hold a serial port (that needs a kernel handle
// search), so a busy port is "in use by another program"; COM names have no links to resolve.
#include "ConnectProblem.h"

std::vector<std::string> ProcessesHolding(const std::string&, const std::string&) {
    return {};
}

std::string CanonicalDevicePath(const std::string& path) {
    return path;
}
