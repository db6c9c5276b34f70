/*
 * Opens one TCP connection to a device server's command port and writes the given lines to it in
 * order, dropping the output after each before the next goes out. The first line that fails ends
 * the loop, and the connection is shut either way.
 */
#include "DeviceCommands.h"

#include "NetAddress.h"
#include "TcpStream.h"

#include <cstring>

namespace {

constexpr int kAddressTextSize = 100;
constexpr unsigned kCommandQuietMs = 300;
constexpr int kCommandDrainLimitMs = 3000; // a device that never stops talking does not hold the caller

} // namespace

int sendDeviceCommands(const char* address, const char* const* commands, int count) {
    in_addr ip{};
    char normalised[kAddressTextSize];
    if (address == nullptr || !readAddress(address, &ip, normalised, sizeof normalised)) {
        return DRAVLINK_WRONG_KIND;
    }
    int fd = -1;
    TcpStream stream(fd);
    if (stream.open(ipv4Address(ip.s_addr, kDeviceCommandPort), kConnectTimeoutMs) != 0) {
        return DRAVLINK_WRONG_KIND;
    }
    int code = 0;
    for (int i = 0; i < count && code == 0; ++i) {
        int error = 0;
        const int length = static_cast<int>(std::strlen(commands[i]));
        if (!stream.waitWritable(kSendReadyMs) ||
            stream.write(commands[i], length, kCommandQuietMs, &error) != TransportResult::Ok) {
            code = DRAVLINK_WRONG_KIND;
        } else {
            // The output is dropped unread, so 0 means that the lines were written, not that the
            // device accepted them.
            stream.dropUntilQuiet(kCommandQuietMs, kCommandDrainLimitMs);
        }
    }
    stream.shut();
    return code;
}
