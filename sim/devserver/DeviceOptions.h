#pragma once

#include <array>
#include <cstdint>
#include <string>

// Command line of devserver. Addresses are IPv4 in network byte order.
struct DeviceOptions {
    uint32_t address = 0;     // unicast address the device answers from and listens on
    uint32_t dhcpAddress = 0; // address taken after a switch to DHCP and a restart (0: keep)
    std::array<uint8_t, 6> mac{};
    std::string password; // configuration password the DHCP switch must carry (empty: refuse)
    std::string logPath;  // every message and command line received, one a line
    int udpPort = 2362;
    int commandPort = 23;
    int restartMs = 300;     // time the device stays silent while it restarts
    bool failConfig = false; // answer a fixed-address message with a failure
};

// Parses argv; on error writes a message to stderr and returns false.
bool ParseDeviceOptions(int argc, char** argv, DeviceOptions& options);
