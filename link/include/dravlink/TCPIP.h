// Network transport: a TCP connection to a serial-to-network device server that carries the same
// STX/ETX frames as a serial line, and the device server's discovery and configuration datagrams.
#ifndef DRAVLINK_TCPIP_H
#define DRAVLINK_TCPIP_H

#include "STXETX.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#endif

// Ports and group of the device server.
constexpr int kDefaultTcpPort = 2101;  // the reader's serial line
constexpr int kDefaultUdpPort = 2362;  // discovery and configuration
constexpr int kDeviceCommandPort = 23; // the device server's command line
constexpr const char* kDeviceGroup = "224.0.5.128";
// One device list entry: address (15), tab, hardware address (17), line feed, end mark.
constexpr int kDeviceEntrySize = 35;
constexpr int kMaxListedDevices = static_cast<int>(sizeof deviceList) / kDeviceEntrySize; // 28
constexpr int kUdpAnswerSize = 900; // the answer buffer of udpRequest holds this many bytes
constexpr char kDeviceEntryEnd = 0x01;

class DRAVLINK_API TCPIP : public STXETX {
public:
    TCPIP();
    TCPIP(const TCPIP& other);
    TCPIP& operator=(const TCPIP& other);
    ~TCPIP() override;

    using STXETX::konfig;
    TransportResult oeffneAnschluss(char* address) override;
    // Connects to address at port: 0, or 107 for an address that is not IPv4 or nothing answering there.
    int konfig(int unused, char* address, unsigned port);
    // A connection the device server closed is a lost link; the next send or clear connects again.
    TransportResult versende(char* bytes, int* count) override;
    TransportResult empfange(char* bytes, int* count) override;
    TransportResult leerePuffer() override;
    TransportResult trenneAnschluss() override;
    int setUDPPort(int port) override;
    int setTcpPort(int port) override;
    int neuUdpSock(unsigned* socketHandle, int port);
    int udpRequest(char* data, unsigned length, char* answer) override;
    int sucheGeraete(char* list, char** entries) override;
    // One datagram heard during a search: a device's answer becomes entry number devices of deviceList
    // (and of entries, when given) and its sender the udpRequest destination. Returns the device count
    // after it: unchanged for a search request, an answer too short, or a full list.
    int addSearchAnswer(const unsigned char* datagram, long length, const sockaddr_in& sender, int devices,
                        char** entries);
    int getTCPPort(int* port);

    // Sends command lines to the device server's command port at address, dropping what it prints.
    // 0 sent; 103 the device could not be reached.
    static int sendDeviceCommands(const char* address, const char* const* commands, int count);

    // Removes the leading zeros of every dotted group (192.168.001.010 -> 192.168.1.10), in place.
    static void normaliseAddress(char* address);

    int socketHandle; // -1 while not connected
    sockaddr_in tcpAddress;
    sockaddr_in udpAddress; // destination of udpRequest; a search stores each answering device here

private:
    bool waitReadable(long milliseconds) const;
    bool waitWritable(long milliseconds) const;
    void closeSocket();
    bool connectSocket(long limitMs);
    bool reconnect();
    TransportResult lose(int error);
    void noteReason(int error);
    TransportResult sendCommandLine(const char* line);
    void dropOutput(int quietMs);
};

#endif
