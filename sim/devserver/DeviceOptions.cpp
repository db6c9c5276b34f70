/*
 * Turns the command line into a DeviceOptions, walking the arguments once from left to right. Text
 * and paths are stored as given, while addresses and numbers go through small parsers that write
 * their result only on success. The first bad argument ends parsing, and what was stored before it
 * stays in the options, so they are of use only after a true result.
 */
#include "DeviceOptions.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const usage =
    "usage: devserver --address A --mac XX:XX:XX:XX:XX:XX [--password P] [--dhcp-address B]\n"
    "                 [--udp-port N] [--command-port N] [--restart-ms MS] [--fail-config] [--log FILE]\n";

// s_addr is already in network byte order and is stored without conversion.
bool ParseAddress(const char* text, uint32_t& address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text, &parsed) != 1) {
        return false;
    }
    address = parsed.s_addr;
    return true;
}

bool ParseMac(const char* text, std::array<uint8_t, 6>& mac) {
    unsigned bytes[6];
    char separators[5];
    // Eleven conversions are six bytes and five separators; fewer mean that the text ended early
    // or held a non-hex digit.
    if (std::sscanf(text, "%2x%c%2x%c%2x%c%2x%c%2x%c%2x", &bytes[0], &separators[0], &bytes[1],
                    &separators[1], &bytes[2], &separators[2], &bytes[3], &separators[3], &bytes[4],
                    &separators[4], &bytes[5]) != 11) {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        mac[i] = static_cast<uint8_t>(bytes[i]);
    }
    return true;
}

// The whole text must be a number, so "80x" fails. A value too big for long is clamped by strtol
// and then fails the range check, which runs before the narrowing to int.
bool ParseNumber(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

bool ParseDeviceOptions(int argc, char** argv, DeviceOptions& options) {
    bool haveAddress = false;
    bool haveMac = false;
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        // Handled ahead of the value check because it is the one option without a value.
        if (std::strcmp(name, "--fail-config") == 0) {
            options.failConfig = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "devserver: %s needs a value\n%s", name, usage);
            return false;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (std::strcmp(name, "--address") == 0) {
            // The flag records that the mandatory option was given and parsed; if it is repeated,
            // the last value counts.
            ok = haveAddress = ParseAddress(value, options.address);
        } else if (std::strcmp(name, "--dhcp-address") == 0) {
            ok = ParseAddress(value, options.dhcpAddress);
        } else if (std::strcmp(name, "--mac") == 0) {
            ok = haveMac = ParseMac(value, options.mac);
        } else if (std::strcmp(name, "--password") == 0) {
            options.password = value;
        } else if (std::strcmp(name, "--log") == 0) {
            options.logPath = value;
        } else if (std::strcmp(name, "--udp-port") == 0) {
            ok = ParseNumber(value, 1, 65535, options.udpPort);
        } else if (std::strcmp(name, "--command-port") == 0) {
            ok = ParseNumber(value, 1, 65535, options.commandPort);
        } else if (std::strcmp(name, "--restart-ms") == 0) {
            ok = ParseNumber(value, 0, 600000, options.restartMs);
        } else {
            std::fprintf(stderr, "devserver: unknown option %s\n%s", name, usage);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "devserver: bad value for %s: %s\n", name, value);
            return false;
        }
    }
    if (!haveAddress || !haveMac) {
        std::fprintf(stderr, "%s", usage);
        return false;
    }
    return true;
}
