// Network device search and configuration exports. Not available yet: each reports 107.
#include "ErrorTexts.h"
#include "LinkTable.h"
#include "NetworkSeam.h"
#include "dravlink.h"

namespace {
constexpr int kNotAvailable = 107;
constexpr int kUnreachable = 103;
} // namespace

int _showDeviceList(char*) {
    return reportError(kNotAvailable);
}
int showDeviceListVB(char*, int* count) {
    if (count != nullptr) {
        *count = 0;
    }
    return reportError(kNotAvailable);
}
int setDeviceIP(char*, char*, char*, char*) {
    return reportError(kNotAvailable);
}
int setIp(char*, int) {
    return reportError(kNotAvailable);
}
int _set_tcpipTimeout(char*, char*) {
    return reportError(kNotAvailable);
}
int setMac(char*, int) {
    return reportError(kNotAvailable);
}
int setMacNew(char*, char*) {
    return reportError(kNotAvailable);
}

int _getPort(char* port, unsigned*) {
    if (findLink(port) == nullptr) {
        return reportError(108);
    }
    return reportError(kNotAvailable);
}

int setTcpPort(char* port, int) {
    if (isMissingName(port)) {
        return reportError(kNotAvailable);
    }
    return reportError(findLink(port) == nullptr ? -2 : kNotAvailable);
}

int setUdpPort(char* port, int) {
    if (isMissingName(port)) {
        return reportError(kNotAvailable);
    }
    return reportError(findLink(port) == nullptr ? -2 : kNotAvailable);
}

int sendNetworkBaud(const char*, unsigned long) {
    return kUnreachable;
}
