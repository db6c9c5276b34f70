// The exported network link over the transport core: the TCP stream (TcpStream), discovery and
// configuration datagrams (DeviceSearch) and the device server's command line (DeviceCommands).
#include "TCPIP.h"

#include "DeviceCommands.h"
#include "DeviceSearch.h"
#include "LinkClock.h"
#include "LinkTable.h"
#include "NetAddress.h"
#include "NetworkSeam.h"
#include "StatusCodes.h"
#include "TcpStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#endif
#include <string>
#ifdef _WIN32
#include "win/PosixSockets.h" // last: it gives the POSIX socket names their Winsock forms
#else
#include <arpa/inet.h>
#endif

namespace {

constexpr int kAddressTextSize = 100;

int duplicate(int fd) {
    // The result is -1 both for a closed link and when no descriptor can be had, so in either case
    // the copy starts out closed.
    return fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}

} // namespace

USERINST* createNetworkLink() {
    return new TCPIP;
}

// tcpAddress starts zeroed, so its family is not AF_INET; reconnect reads that as no address
// configured yet. Datagrams go to the device group until a search or an answer puts a device's
// address in its place.
TCPIP::TCPIP() : socketHandle(-1), tcpAddress{}, udpAddress{} {
    tcpPort = kDefaultTcpPort;
    udpPort = kDefaultUdpPort;
    storeAddress(udpAddress, ipv4Address(deviceGroup(), udpPort));
}

// A copy gets its own descriptor of the same connection, so that each closes only its own.
TCPIP::TCPIP(const TCPIP& other) : STXETX(other), socketHandle(duplicate(other.socketHandle)) {
    // The addresses are copied along with the descriptor, so a copy that starts out closed can
    // still connect by itself on its first send.
    std::memcpy(tcpAddress, other.tcpAddress, sizeof tcpAddress);
    std::memcpy(udpAddress, other.udpAddress, sizeof udpAddress);
}

TCPIP& TCPIP::operator=(const TCPIP& other) {
    // Without this test, an assignment to itself would shut the very connection it is about to
    // duplicate.
    if (this != &other) {
        STXETX::operator=(other);
        // The own connection is closed before its handle is overwritten; otherwise the descriptor
        // would stay open with no owner.
        TcpStream(socketHandle).shut();
        socketHandle = duplicate(other.socketHandle);
        std::memcpy(tcpAddress, other.tcpAddress, sizeof tcpAddress);
        std::memcpy(udpAddress, other.udpAddress, sizeof udpAddress);
    }
    return *this;
}

TCPIP::~TCPIP() {
    TcpStream(socketHandle).shut();
}

void TCPIP::normaliseAddress(char* address) {
    ::normaliseAddress(address);
}

int TCPIP::sendDeviceCommands(const char* address, const char* const* commands, int count) {
    return ::sendDeviceCommands(address, commands, count);
}

TransportResult TCPIP::oeffneAnschluss(char* address) {
    // The stored port is used here, so a port given to setTcpPort takes effect with the next open.
    return konfig(0, address, static_cast<unsigned>(tcpPort)) == 0 ? TransportResult::Ok
                                                                   : TransportResult::Failed;
}

int TCPIP::konfig(int, char* address, unsigned port) {
    // The old connection is closed before the arguments are checked, so a refused address also
    // leaves the link closed; a null address does nothing beyond that.
    TcpStream(socketHandle).shut();
    if (address == nullptr) {
        return DRAVLINK_FUNCTION_ERROR;
    }
    // The host's name itself stays as given.
    char normalised[kAddressTextSize];
    in_addr ip{};
    // The port has to fit in 16 bits and be nonzero: 65536 would wrap to 0 in the socket address.
    if (!readAddress(address, &ip, normalised, sizeof normalised) || port == 0 || port > 65535) {
        noteFailureReason(portName, std::string(std::strerror(EINVAL)) + ": " + normalised);
        return DRAVLINK_FUNCTION_ERROR;
    }
    // Stored before connecting, because connectSocket takes its destination from tcpAddress and
    // reconnect later uses the same one.
    storeAddress(tcpAddress, ipv4Address(ip.s_addr, static_cast<int>(port)));
    return connectSocket(kConnectTimeoutMs) ? 0 : DRAVLINK_FUNCTION_ERROR;
}

bool TCPIP::connectSocket(long limitMs) {
    // TcpStream works on socketHandle itself, so a connection opened here is the one that later
    // calls find. An error number of 0 means connected.
    const int error = TcpStream(socketHandle).open(loadAddress(tcpAddress), limitMs);
    if (error != 0) {
        noteReason(error);
    }
    return error == 0;
}

// A lost connection is made again to the address it had, waiting no longer than the link's timeout.
bool TCPIP::reconnect() {
    if (loadAddress(tcpAddress).sin_family != AF_INET) {
        return false;
    }
    // The smaller of the two limits applies, so a link with a short timeout is not held up for the
    // full connect time.
    if (!connectSocket(std::min<long>(static_cast<long>(timeout), kConnectTimeoutMs))) {
        return false;
    }
    // The device server may have restarted, and the reader behind it with it.
    noteLinkRestored(portName);
    return true;
}

// "<errno text>: <address>:<port>", kept under the link's name; a peer that closed is told apart.
void TCPIP::noteReason(int error) {
    const sockaddr_in address = loadAddress(tcpAddress);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    // An error of 0 comes from a stream that ended without a system error, where strerror would
    // give a text that says success.
    const std::string what = error == 0 ? "Connection closed by peer" : std::strerror(error);
    noteFailureReason(portName, what + ": " + text + ":" + std::to_string(ntohs(address.sin_port)));
}

TransportResult TCPIP::versende(char* bytes, int* count) {
    if (bytes == nullptr || count == nullptr || *count <= 0) {
        return TransportResult::Failed;
    }
    TcpStream stream(socketHandle);
    // After a successful reconnect the same stream object goes on with the new connection, as both
    // share socketHandle.
    if (!stream.isOpen() && !reconnect()) {
        return TransportResult::LinkLost;
    }
    if (!stream.waitWritable(kSendReadyMs)) {
        return TransportResult::TimedOut;
    }
    // Taken after the wait for room in the socket, so that this wait does not count as time since
    // sending.
    sendTicks = monotonicMs();
    int error = 0;
    const TransportResult sent = stream.write(bytes, *count, timeout, &error);
    if (sent == TransportResult::LinkLost) {
        noteReason(error);
    }
    return sent;
}

TransportResult TCPIP::empfange(char* bytes, int* count) {
    if (bytes == nullptr || count == nullptr || *count <= 0) {
        return TransportResult::Failed;
    }
    TcpStream stream(socketHandle);
    // Unlike versende, this does not reconnect: an answer to a request sent over the old
    // connection would not arrive on a new one.
    if (!stream.isOpen()) {
        return TransportResult::LinkLost;
    }
    int error = 0;
    const TransportResult received = stream.read(bytes, *count, timeout, &error);
    if (received == TransportResult::LinkLost) {
        noteReason(error);
    }
    return received;
}

// A connection the device server closed meanwhile is made again.
TransportResult TCPIP::leerePuffer() {
    TcpStream stream(socketHandle);
    // Drained before the check, because a close by the other end shows only when the socket is
    // read. Checking first would miss it and leave the failure to the next send.
    stream.drain();
    if (!stream.isOpen() && !reconnect()) {
        return TransportResult::LinkLost;
    }
    return TransportResult::Ok;
}

TransportResult TCPIP::trenneAnschluss() {
    TcpStream stream(socketHandle);
    if (!stream.isOpen()) {
        return TransportResult::Failed;
    }
    // tcpAddress is kept, so a later send or leerePuffer connects to the same address again.
    stream.shut();
    return TransportResult::Ok;
}

int TCPIP::setUDPPort(int port) {
    if (port <= 0 || port > 65535) {
        return state(DRAVLINK_FUNCTION_ERROR);
    }
    udpPort = port;
    // Only the port of the destination is replaced; the address, be it the group or a device found
    // earlier, stays. udpPort is kept in step, since requests and searches are given it
    // separately.
    sockaddr_in destination = loadAddress(udpAddress);
    destination.sin_port = htons(static_cast<uint16_t>(port));
    storeAddress(udpAddress, destination);
    return state(DRAVLINK_OK);
}

int TCPIP::setTcpPort(int port) {
    if (port <= 0 || port > 65535) {
        return state(DRAVLINK_FUNCTION_ERROR);
    }
    // An open connection is not touched, and reconnect keeps using the port held in tcpAddress.
    tcpPort = port;
    return state(DRAVLINK_OK);
}

int TCPIP::getTCPPort(int* port) {
    if (port != nullptr) {
        *port = tcpPort;
    }
    return 0;
}

int TCPIP::neuUdpSock(unsigned* handle, int port) {
    // The descriptor passes to the caller, who has to close it; the link keeps no record of it. On
    // failure *handle is not written.
    const int fd = openDatagramSocket(port);
    if (fd < 0) {
        return 1;
    }
    *handle = static_cast<unsigned>(fd);
    return 0;
}

int TCPIP::udpRequest(char* data, unsigned length, char* answer) {
    if (data == nullptr || answer == nullptr) {
        return -1;
    }
    sendTicks = monotonicMs();
    long answeredMs = 0;
    const int result = requestDatagram(udpPort, loadAddress(udpAddress), data, length, answer, &answeredMs);
    if (result == 0) {
        // A successful request moves sendTicks from the time of sending to the time of the answer;
        // after a failure the time of sending stays.
        sendTicks = answeredMs;
    }
    return result;
}

// Publishes the search's list: deviceList holds every entry, entries points at them (null behind the
// last), list receives the first device's entry only.
int TCPIP::sucheGeraete(char* list, char** entries) {
    // Entry pointers handed out by an earlier search point into this same array, so their contents
    // change with each new search.
    std::memset(deviceList, 0, sizeof deviceList);
    if (list != nullptr) {
        list[0] = '\0';
    }
    if (entries != nullptr) {
        entries[0] = nullptr;
    }
    DeviceList found;
    sendTicks = monotonicMs();
    long lastHeardMs = 0;
    if (!searchDevices(udpPort, found, &lastHeardMs)) {
        // A search that could not be made gives -1, while one that no device answered gives 0.
        return -1;
    }
    sendTicks = lastHeardMs;
    for (int i = 0; i < found.count(); ++i) {
        char* entry = deviceList + i * kDeviceEntrySize;
        std::memcpy(entry, found.entry(i), kDeviceEntrySize);
        // The caller's array needs one slot more than the number of devices found, for the closing
        // null.
        if (entries != nullptr) {
            entries[i] = entry;
            entries[i + 1] = nullptr;
        }
    }
    if (found.count() > 0) {
        // From here on udpRequest goes to the device that answered last instead of the earlier
        // destination.
        storeAddress(udpAddress, found.lastSender());
        if (list != nullptr) {
            std::memcpy(list, deviceList, kDeviceEntrySize);
        }
    }
    return found.count();
}

int TCPIP::addSearchAnswer(const unsigned char* datagram, long length, const sockaddr_in& sender, int devices,
                           char** entries) {
    // A full list or a negative count is handed back unchanged, which keeps the new entry inside
    // deviceList. entries needs kMaxListedDevices + 1 slots.
    if (devices < 0 || devices >= kMaxListedDevices) {
        return devices;
    }
    DeviceList listed;
    // The entries listed so far are loaded into a temporary list, so that add judges the datagram
    // against them; if it refuses, deviceList, entries and the count stay as they were.
    listed.adopt(deviceList, devices);
    if (!listed.add(datagram, length, sender)) {
        return devices;
    }
    // With 2 devices listed, the new entry starts at 2 * kDeviceEntrySize, entries[2] points to
    // it, entries[3] becomes null and the result is 3.
    char* entry = deviceList + devices * kDeviceEntrySize;
    std::memcpy(entry, listed.entry(devices), kDeviceEntrySize);
    if (entries != nullptr) {
        entries[devices] = entry;
        entries[devices + 1] = nullptr;
    }
    storeAddress(udpAddress, sender);
    return devices + 1;
}
