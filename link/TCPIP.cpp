#include "TCPIP.h"

#include "NetworkSeam.h"

namespace {
constexpr int kNoConnection = 107;
}

TCPIP::TCPIP() {
    tcpPort = kDefaultTcpPort;
    udpPort = kDefaultUdpPort;
}

// Not connected yet: a network name cannot be opened.
int TCPIP::oeffneAnschluss(char*) {
    return kNoConnection;
}

USERINST* createNetworkLink() {
    return new TCPIP;
}
