#include "TCPIP.h"

#include "LinkClock.h"
#include "LinkTable.h"
#include "NetworkSeam.h"
#include "StatusCodes.h"

#include <algorithm>
#ifndef _WIN32
#include <arpa/inet.h>
#endif
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#endif
#include <string>
#ifdef _WIN32
#include "win/PosixSockets.h" // last: it gives the POSIX socket names their Winsock forms
#else
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Linux keeps trying an unanswered connect for about two minutes; a host waits about as long as it
// would for the same device on Windows.
constexpr int kConnectTimeoutMs = 21000;
constexpr int kSendReadyMs = 1;
// A search listens this long after its request, however many datagrams arrive meanwhile.
constexpr int kSearchMs = 2000;
constexpr int kUdpAnswerWaitMs = 2000;
constexpr int kCommandQuietMs = 300;
constexpr int kCommandDrainLimitMs = 3000; // a device that never stops talking does not hold the caller
constexpr int kSearchDatagramSize = 1024;
constexpr int kHardwareAddressAt = 10;
constexpr int kHardwareAddressSize = 6;
constexpr int kHardwareTextAt = 16; // in a list entry, behind the address and its tab
constexpr int kHardwareTextSize = 17;
constexpr int kAddressTextSize = 100;
constexpr const char* kAddressEnd = " \t\r\n";
constexpr unsigned char kSearchRequest[] = {'D',  'I',  'G',  'I',  0x00, 0x01, 0x00,
                                            0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A link's timeout is unsigned and may exceed what one poll can wait; the wait is cut into polls.
bool waitFor(int fd, short events, long milliseconds) {
    pollfd item{fd, events, 0};
    const long deadline = monotonicMs() + milliseconds;
    for (;;) {
        const long left = deadline - monotonicMs();
        const int ready = poll(&item, 1, left > 0 ? static_cast<int>(std::min<long>(left, INT_MAX)) : 0);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready == 0 && left <= INT_MAX) {
            return false;
        }
    }
}

sockaddr_in socketAddress(in_addr_t address, int port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = address;
    result.sin_port = htons(static_cast<uint16_t>(port));
    return result;
}

in_addr_t groupAddress() {
    in_addr group{};
    inet_pton(AF_INET, kDeviceGroup, &group);
    return group.s_addr;
}

bool isSearchRequest(const unsigned char* data, long length) {
    return length == static_cast<long>(sizeof kSearchRequest) &&
           std::memcmp(data, kSearchRequest, sizeof kSearchRequest) == 0;
}

// "AAA.BBB.CCC.DDD<tab>hh.hh.hh.hh.hh.hh<line feed><end mark>": exactly kDeviceEntrySize characters.
void formatDeviceEntry(char* entry, const sockaddr_in& sender, const unsigned char* hardware) {
    const auto* ip = reinterpret_cast<const unsigned char*>(&sender.sin_addr.s_addr);
    char text[kDeviceEntrySize + 1];
    std::snprintf(text, sizeof text, "%.3i.%.3i.%.3i.%.3i\t%.2x.%.2x.%.2x.%.2x.%.2x.%.2x\n%c", ip[0], ip[1],
                  ip[2], ip[3], hardware[0], hardware[1], hardware[2], hardware[3], hardware[4], hardware[5],
                  kDeviceEntryEnd);
    std::memcpy(entry, text, kDeviceEntrySize);
}

} // namespace

USERINST* createNetworkLink() {
    return new TCPIP;
}

TCPIP::TCPIP() : socketHandle(-1), tcpAddress{}, udpAddress{} {
    tcpPort = kDefaultTcpPort;
    udpPort = kDefaultUdpPort;
    udpAddress = socketAddress(groupAddress(), udpPort);
}

// A copy gets its own descriptor of the same connection, so that each closes only its own.
TCPIP::TCPIP(const TCPIP& other)
    : STXETX(other),
      socketHandle(other.socketHandle >= 0 ? fcntl(other.socketHandle, F_DUPFD_CLOEXEC, 0) : -1),
      tcpAddress(other.tcpAddress), udpAddress(other.udpAddress) {}

TCPIP& TCPIP::operator=(const TCPIP& other) {
    if (this != &other) {
        STXETX::operator=(other);
        closeSocket();
        socketHandle = other.socketHandle >= 0 ? fcntl(other.socketHandle, F_DUPFD_CLOEXEC, 0) : -1;
        tcpAddress = other.tcpAddress;
        udpAddress = other.udpAddress;
    }
    return *this;
}

TCPIP::~TCPIP() {
    closeSocket();
}

void TCPIP::closeSocket() {
    if (socketHandle >= 0) {
        close(socketHandle);
        socketHandle = -1;
    }
}

bool TCPIP::waitReadable(long milliseconds) const {
    return waitFor(socketHandle, POLLIN, milliseconds);
}

bool TCPIP::waitWritable(long milliseconds) const {
    return waitFor(socketHandle, POLLOUT, milliseconds);
}

void TCPIP::normaliseAddress(char* address) {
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

TransportResult TCPIP::oeffneAnschluss(char* address) {
    return konfig(0, address, static_cast<unsigned>(tcpPort)) == 0 ? TransportResult::Ok
                                                                   : TransportResult::Failed;
}

int TCPIP::konfig(int, char* address, unsigned port) {
    closeSocket();
    if (address == nullptr) {
        return Status::FunctionSpecific;
    }
    // Leading zeros would read as octal; the host's name itself stays as given. The address is the
    // name's first word: hosts pad fixed-length strings with blanks, or pass a device list entry.
    char normalised[kAddressTextSize];
    std::snprintf(normalised, sizeof normalised, "%s", address);
    normalised[std::strcspn(normalised, kAddressEnd)] = '\0';
    normaliseAddress(normalised);
    in_addr ip{};
    if (inet_pton(AF_INET, normalised, &ip) != 1 || port == 0 || port > 65535) {
        noteFailureReason(portName, std::string(std::strerror(EINVAL)) + ": " + normalised);
        return Status::FunctionSpecific;
    }
    tcpAddress = socketAddress(ip.s_addr, static_cast<int>(port));
    return connectSocket(kConnectTimeoutMs) ? 0 : Status::FunctionSpecific;
}

bool TCPIP::connectSocket(long limitMs) {
    closeSocket();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        noteReason(errno);
        return false;
    }
    int result = connect(fd, reinterpret_cast<sockaddr*>(&tcpAddress), sizeof tcpAddress);
    int error = result == 0 ? 0 : errno;
    if (result != 0 && error == EINPROGRESS) {
        error = ETIMEDOUT;
        if (waitFor(fd, POLLOUT, limitMs)) {
            socklen_t length = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        }
        result = error == 0 ? 0 : -1;
    }
    if (result != 0) {
        noteReason(error);
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    socketHandle = fd;
    return true;
}

// A lost connection is made again to the address it had, waiting no longer than the link's timeout.
bool TCPIP::reconnect() {
    if (tcpAddress.sin_family != AF_INET) {
        return false;
    }
    if (!connectSocket(std::min<long>(static_cast<long>(timeout), kConnectTimeoutMs))) {
        return false;
    }
    // The device server may have restarted, and the reader behind it with it.
    noteLinkRestored(portName);
    return true;
}

TransportResult TCPIP::lose(int error) {
    noteReason(error);
    closeSocket();
    return TransportResult::LinkLost;
}

// "<errno text>: <address>:<port>", kept under the link's name; a peer that closed is told apart.
void TCPIP::noteReason(int error) {
    char address[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &tcpAddress.sin_addr, address, sizeof address);
    const std::string what = error == 0 ? "Connection closed by peer" : std::strerror(error);
    noteFailureReason(portName, what + ": " + address + ":" + std::to_string(ntohs(tcpAddress.sin_port)));
}

TransportResult TCPIP::versende(char* bytes, int* count) {
    if (bytes == nullptr || count == nullptr || *count <= 0) {
        return TransportResult::Failed;
    }
    if (socketHandle < 0 && !reconnect()) {
        return TransportResult::LinkLost;
    }
    if (!waitWritable(kSendReadyMs)) {
        return TransportResult::TimedOut;
    }
    sendTicks = monotonicMs();
    int sent = 0;
    while (sent < *count) {
        const ssize_t n = send(socketHandle, bytes + sent, static_cast<size_t>(*count - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && waitWritable(static_cast<long>(timeout))) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return TransportResult::TimedOut; // a frame cut short is no frame
        } else {
            return lose(n < 0 ? errno : 0); // the device server closed or reset the connection
        }
    }
    return TransportResult::Ok;
}

TransportResult TCPIP::empfange(char* bytes, int* count) {
    if (bytes == nullptr || count == nullptr || *count <= 0) {
        return TransportResult::Failed;
    }
    if (socketHandle < 0) {
        return TransportResult::LinkLost;
    }
    const long deadline = monotonicMs() + static_cast<long>(timeout);
    int received = 0;
    while (received < *count) {
        const long left = deadline - monotonicMs();
        if (left < 0 || !waitReadable(left)) {
            return TransportResult::TimedOut;
        }
        const ssize_t n = recv(socketHandle, bytes + received, static_cast<size_t>(*count - received), 0);
        if (n > 0) {
            received += static_cast<int>(n);
        } else if (n == 0 || errno != EINTR) {
            return lose(n == 0 ? 0 : errno); // the device server closed the connection
        }
    }
    return TransportResult::Ok;
}

// Drops what has arrived in the connection, without waiting for more: only the bytes there when the drain
// starts, so a device that keeps sending holds no exchange either. A connection the device server closed
// meanwhile is made again.
TransportResult TCPIP::leerePuffer() {
    char discard[4096];
    int waiting = 0;
    if (socketHandle >= 0 && ioctl(socketHandle, FIONREAD, &waiting) != 0) {
        waiting = 0;
    }
    // One byte more than is there: that read tells a connection the server closed (end of stream).
    long left = static_cast<long>(std::max(waiting, 0)) + 1;
    while (socketHandle >= 0 && left > 0) {
        const size_t size = static_cast<size_t>(std::min<long>(left, sizeof discard));
        const ssize_t n = recv(socketHandle, discard, size, MSG_DONTWAIT);
        if (n > 0) {
            left -= n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            closeSocket(); // closed by the device server, or reset
        }
    }
    if (socketHandle < 0 && !reconnect()) {
        return TransportResult::LinkLost;
    }
    return TransportResult::Ok;
}

TransportResult TCPIP::trenneAnschluss() {
    if (socketHandle < 0) {
        return TransportResult::Failed;
    }
    closeSocket();
    return TransportResult::Ok;
}

int TCPIP::setUDPPort(int port) {
    if (port <= 0 || port > 65535) {
        return state(Status::FunctionSpecific);
    }
    udpPort = port;
    udpAddress.sin_port = htons(static_cast<uint16_t>(port));
    return state(Status::Ok);
}

int TCPIP::setTcpPort(int port) {
    if (port <= 0 || port > 65535) {
        return state(Status::FunctionSpecific);
    }
    tcpPort = port;
    return state(Status::Ok);
}

int TCPIP::getTCPPort(int* port) {
    if (port != nullptr) {
        *port = tcpPort;
    }
    return 0;
}

int TCPIP::neuUdpSock(unsigned* handle, int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 1;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local = socketAddress(htonl(INADDR_ANY), port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return 1;
    }
    *handle = static_cast<unsigned>(fd);
    return 0;
}

// Returns as soon as an answer is there; a device gets as long to answer as a fixed one-second pause
// followed by a one-second receive would give it.
int TCPIP::udpRequest(char* data, unsigned length, char* answer) {
    unsigned handle = 0;
    if (data == nullptr || answer == nullptr || neuUdpSock(&handle, udpPort) != 0) {
        return -1;
    }
    const int fd = static_cast<int>(handle);
    // Only what is sent to this socket, not whatever else the host hears on the group.
    const int off = 0;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    sendTicks = monotonicMs();
    sendto(fd, data, length, 0, reinterpret_cast<sockaddr*>(&udpAddress), sizeof udpAddress);

    int result = -1;
    const long deadline = monotonicMs() + kUdpAnswerWaitMs;
    for (;;) {
        const long left = deadline - monotonicMs();
        pollfd item{fd, POLLIN, 0};
        const int ready = left < 0 ? 0 : poll(&item, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            result = ready < 0 ? -3 : -1;
            break;
        }
        const ssize_t n = recv(fd, answer, kUdpAnswerSize, 0);
        const bool ownRequest = n == static_cast<ssize_t>(length) && std::memcmp(answer, data, length) == 0;
        if (n >= 0 && !ownRequest) {
            sendTicks = monotonicMs() - sendTicks;
            result = 0;
            break;
        }
    }
    close(fd);
    return result;
}

int TCPIP::sucheGeraete(char* list, char** entries) {
    std::memset(deviceList, 0, sizeof deviceList);
    if (list != nullptr) {
        list[0] = '\0';
    }
    if (entries != nullptr) {
        entries[0] = nullptr;
    }
    unsigned handle = 0;
    if (neuUdpSock(&handle, udpPort) != 0) {
        return -1;
    }
    const int fd = static_cast<int>(handle);
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = groupAddress();
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);

    sockaddr_in group = socketAddress(groupAddress(), udpPort);
    const long started = monotonicMs();
    sendTicks = started;
    sendto(fd, kSearchRequest, sizeof kSearchRequest, 0, reinterpret_cast<sockaddr*>(&group), sizeof group);
    bool heardAnything = false;
    int devices = 0;
    unsigned char datagram[kSearchDatagramSize];
    const long end = started + kSearchMs;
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
        heardAnything = true;
        sendTicks = monotonicMs() - started;
        devices = addSearchAnswer(datagram, static_cast<long>(n), sender, devices, entries);
    }
    close(fd);
    if (list != nullptr && devices > 0) {
        std::memcpy(list, deviceList, kDeviceEntrySize); // the first device's entry only
    }
    return heardAnything ? devices : -1;
}

int TCPIP::addSearchAnswer(const unsigned char* datagram, long length, const sockaddr_in& sender, int devices,
                           char** entries) {
    // A search request (ours back from the group, or another host's) is no device; neither is an
    // answer too short to hold a hardware address. The list holds what fits, the rest is dropped.
    if (isSearchRequest(datagram, length) || length < kHardwareAddressAt + kHardwareAddressSize ||
        devices < 0 || devices >= kMaxListedDevices) {
        return devices;
    }
    char* entry = deviceList + devices * kDeviceEntrySize;
    formatDeviceEntry(entry, sender, datagram + kHardwareAddressAt);
    // A device that answers again (or to another host's search) is listed once, by its hardware address.
    for (int listed = 0; listed < devices; ++listed) {
        const char* other = deviceList + listed * kDeviceEntrySize;
        if (std::memcmp(other + kHardwareTextAt, entry + kHardwareTextAt, kHardwareTextSize) == 0) {
            std::memset(entry, 0, kDeviceEntrySize);
            return devices;
        }
    }
    entry[kDeviceEntrySize - 1] = '\0'; // each entry is a text of its own, ending with its line feed
    if (entries != nullptr) {
        entries[devices] = entry;
        entries[devices + 1] = nullptr;
    }
    udpAddress = sender;
    return devices + 1;
}

TransportResult TCPIP::sendCommandLine(const char* line) {
    int length = static_cast<int>(std::strlen(line));
    return versende(const_cast<char*>(line), &length);
}

void TCPIP::dropOutput(int quietMs) {
    char discard[256];
    const long limit = monotonicMs() + kCommandDrainLimitMs;
    while (monotonicMs() < limit && waitReadable(quietMs)) {
        if (recv(socketHandle, discard, sizeof discard, 0) <= 0) {
            return;
        }
    }
}

int TCPIP::sendDeviceCommands(const char* address, const char* const* commands, int count) {
    if (address == nullptr) {
        return Status::WrongKind;
    }
    TCPIP device;
    device.tcpPort = kDeviceCommandPort;
    char normalised[kAddressTextSize];
    std::snprintf(normalised, sizeof normalised, "%s", address);
    normaliseAddress(normalised);
    if (device.oeffneAnschluss(normalised) != TransportResult::Ok) {
        return Status::WrongKind;
    }
    device.timeout = kCommandQuietMs;
    for (int i = 0; i < count; ++i) {
        if (device.sendCommandLine(commands[i]) != TransportResult::Ok) {
            return Status::WrongKind;
        }
        device.dropOutput(kCommandQuietMs);
    }
    return 0;
}
