// The link table's only dependencies on the network transport: creating a network link and sending a
// serial rate to a device server. Defined with the network transport (TCPIP.cpp, NetDevices.cpp).
#ifndef DRAVLINK_NETWORKSEAM_H
#define DRAVLINK_NETWORKSEAM_H

#include "USERINST.h"

// A new, unconnected network link; null when none can be created.
USERINST* createNetworkLink();
// Sends the serial rate to the device server at address: 0, or 103 when it cannot be reached.
int sendNetworkBaud(const char* address, unsigned long baud);

#endif
