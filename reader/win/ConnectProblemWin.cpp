// Windows: no program can list which other programs hold a serial port (that needs a kernel handle
// search), so a busy port is "in use by another program".
#include "ConnectProblem.h"

std::vector<std::string> ProcessesHolding(const std::string&, const std::string&) {
    return {};
}
