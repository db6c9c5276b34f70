/*
 * Searches for device servers over multicast and exchanges single datagrams with them, each time
 * on a fresh socket that is closed before returning. searchDevices feeds what it hears to
 * DeviceList::add, which turns each new answer into a fixed-width text entry and remembers its
 * sender as the destination for a later requestDatagram. Both waits run against a deadline fixed
 * when the request goes out, so unrelated datagrams do not prolong them.
 */
#include "DeviceSearch.h"

#include "LinkClock.h"
#include "TcpStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#ifndef _WIN32
#include <poll.h>
#endif
#ifdef _WIN32
#include "win/PosixSockets.h" // last: it gives the POSIX socket names their Winsock forms
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

constexpr int kSearchMs = 2000;
// A device gets as long to answer a request as a fixed one-second pause followed by a one-second receive
// would give it.
constexpr int kAnswerWaitMs = 2000;
constexpr int kSearchDatagramSize = 1024;
constexpr int kHardwareAddressAt = 10;
constexpr int kHardwareAddressSize = 6;
constexpr int kHardwareTextAt = 16; // in a list entry, behind the address and its tab
constexpr int kHardwareTextSize = 17;
constexpr unsigned char kSearchRequest[] = {'D',  'I',  'G',  'I',  0x00, 0x01, 0x00,
                                            0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool isSearchRequest(const unsigned char* data, long length) {
    return length == static_cast<long>(sizeof kSearchRequest) &&
           std::memcmp(data, kSearchRequest, sizeof kSearchRequest) == 0;
}

// "AAA.BBB.CCC.DDD<tab>hh.hh.hh.hh.hh.hh<line feed>": the entry's last byte is its terminator.
void formatDeviceEntry(char* entry, const sockaddr_in& sender, const unsigned char* hardware) {
    const auto* ip = reinterpret_cast<const unsigned char*>(&sender.sin_addr.s_addr);
    char text[kDeviceEntrySize + 1];
    std::snprintf(text, sizeof text, "%.3i.%.3i.%.3i.%.3i\t%.2x.%.2x.%.2x.%.2x.%.2x.%.2x\n%c", ip[0], ip[1],
                  ip[2], ip[3], hardware[0], hardware[1], hardware[2], hardware[3], hardware[4], hardware[5],
                  kDeviceEntryEnd);
    std::memcpy(entry, text, kDeviceEntrySize);
    entry[kDeviceEntrySize - 1] = '\0';
}

} // namespace

bool DeviceList::add(const unsigned char* datagram, long length, const sockaddr_in& from) {
    // The length test guards the read of bytes 10 to 15 below, so an answer needs at least 16
    // bytes.
    if (isSearchRequest(datagram, length) || length < kHardwareAddressAt + kHardwareAddressSize ||
        devices >= kMaxListedDevices) {
        return false;
    }
    char entry[kDeviceEntrySize];
    formatDeviceEntry(entry, from, datagram + kHardwareAddressAt);
    for (int listed = 0; listed < devices; ++listed) {
        // Only the hardware text is compared, so a device that answers again from a second IP
        // address keeps its first entry.
        if (std::memcmp(entries[listed] + kHardwareTextAt, entry + kHardwareTextAt, kHardwareTextSize) == 0) {
            return false; // it answered again (or to another host's search)
        }
    }
    std::memcpy(entries[devices++], entry, kDeviceEntrySize);
    // A repeated answer returns above and leaves sender alone, so it belongs to the latest newly
    // listed device.
    sender = from;
    return true;
}

// Replaces the whole list and leaves sender as it was; a negative count gives an empty list, and
// entries beyond the limit are left out.
void DeviceList::adopt(const char* earlier, int count) {
    devices = count < 0 ? 0 : count > kMaxListedDevices ? kMaxListedDevices : count;
    for (int i = 0; i < devices; ++i) {
        std::memcpy(entries[i], earlier + i * kDeviceEntrySize, kDeviceEntrySize);
    }
}

int openDatagramSocket(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local = ipv4Address(htonl(INADDR_ANY), port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool searchDevices(int port, DeviceList& found, long* lastHeardMs) {
    const int fd = openDatagramSocket(port);
    if (fd < 0) {
        return false;
    }
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = deviceGroup();
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);

    const sockaddr_in group = ipv4Address(deviceGroup(), port);
    const long started = monotonicMs();
    sendto(fd, kSearchRequest, sizeof kSearchRequest, 0, reinterpret_cast<const sockaddr*>(&group),
           sizeof group);
    bool heardAnything = false;
    unsigned char datagram[kSearchDatagramSize];
    const long end = started + kSearchMs;
    // Time used up is taken off the wait: a datagram at 500 ms leaves 1500. The continue below
    // also passes through this step, so failed receives cannot keep the loop going past the end.
    for (long left = kSearchMs; left > 0; left = end - monotonicMs()) {
        if (!waitFor(fd, POLLIN, left)) {
            break;
        }
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        const ssize_t n =
            recvfrom(fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (n < 0) {
            continue;
        }
        // Set before add judges the datagram, so a true result can come with an empty list, for
        // instance when only the request itself came back.
        heardAnything = true;
        *lastHeardMs = monotonicMs() - started;
        found.add(datagram, static_cast<long>(n), sender);
    }
    close(fd);
    return heardAnything;
}

// answer has to hold kUdpAnswerSize bytes and may have been overwritten by the request's echo even
// when -1 is returned; answeredMs is set only on 0.
int requestDatagram(int port, const sockaddr_in& destination, const char* data, unsigned length, char* answer,
                    long* answeredMs) {
    const int fd = openDatagramSocket(port);
    if (fd < 0) {
        return -1;
    }
    // Only what is sent to this socket, not whatever else the host hears on the group.
    const int off = 0;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    const long sent = monotonicMs();
    sendto(fd, data, length, 0, reinterpret_cast<const sockaddr*>(&destination), sizeof destination);

    int result = -1;
    const long deadline = sent + kAnswerWaitMs;
    for (;;) {
        const long left = deadline - monotonicMs();
        pollfd item{fd, POLLIN, 0};
        // poll takes a negative timeout as no limit, so a passed deadline counts as a time-out
        // without calling it.
        const int ready = left < 0 ? 0 : poll(&item, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            result = ready < 0 ? -3 : -1;
            break;
        }
        const ssize_t n = recv(fd, answer, kUdpAnswerSize, 0);
        // memcmp runs only when the sizes match; an answer as long as the request is still
        // accepted if a single byte differs.
        const bool ownRequest = n == static_cast<ssize_t>(length) && std::memcmp(answer, data, length) == 0;
        if (n >= 0 && !ownRequest) {
            *answeredMs = monotonicMs() - sent;
            result = 0;
            break;
        }
    }
    close(fd);
    return result;
}
