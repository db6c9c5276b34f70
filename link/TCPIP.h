// Network transport: STX/ETX frames over a TCP connection to a serial-to-network device server.
#ifndef DRAVLINK_TCPIP_H
#define DRAVLINK_TCPIP_H

#include "STXETX.h"

constexpr int kDefaultTcpPort = 2101;
constexpr int kDefaultUdpPort = 2362;

class DRAVLINK_API TCPIP : public STXETX {
public:
    TCPIP();

    int oeffneAnschluss(char* address) override;
};

#endif
