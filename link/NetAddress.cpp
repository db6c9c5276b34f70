#include "NetAddress.h"

#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include "win/PosixSockets.h" // last: it gives the POSIX socket names their Winsock forms
#else
#include <arpa/inet.h>
#endif

namespace {

constexpr const char* kAddressEnd = " \t\r\n";

} // namespace

sockaddr_in loadAddress(const StoredAddress& stored) {
    sockaddr_in address{};
    std::memcpy(&address, stored, sizeof address);
    return address;
}

void storeAddress(StoredAddress& stored, const sockaddr_in& address) {
    std::memcpy(stored, &address, sizeof address);
}

sockaddr_in ipv4Address(in_addr_t address, int port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = address;
    result.sin_port = htons(static_cast<uint16_t>(port));
    return result;
}

in_addr_t deviceGroup() {
    in_addr group{};
    inet_pton(AF_INET, kDeviceGroup, &group);
    return group.s_addr;
}

void normaliseAddress(char* address) {
    if (address == nullptr) {
        return;
    }
    char* out = address;
    const char* in = address;
    while (*in != '\0') {
        const char* groupStart = in;
        while (*in == '0') {
            ++in;
        }
        if (in != groupStart && (*in == '.' || *in == '\0')) {
            *out++ = '0'; // a group of zeros keeps one
        }
        while (*in != '\0' && *in != '.') {
            *out++ = *in++;
        }
        if (*in == '.') {
            *out++ = *in++;
        }
    }
    *out = '\0';
}

// Hosts pad fixed-length strings with blanks, or pass a device list entry: the address is the first word.
bool readAddress(const char* name, in_addr* address, char* normalised, unsigned capacity) {
    std::snprintf(normalised, capacity, "%s", name);
    normalised[std::strcspn(normalised, kAddressEnd)] = '\0';
    normaliseAddress(normalised);
    return inet_pton(AF_INET, normalised, address) == 1;
}
