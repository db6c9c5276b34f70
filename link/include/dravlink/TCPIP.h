// Network transport: a TCP connection to a serial-to-network device server that carries the same
// STX/ETX frames as a serial line, and the device server's discovery and configuration datagrams.
#ifndef DRAVLINK_TCPIP_H
#define DRAVLINK_TCPIP_H

#include "STXETX.h"

struct sockaddr_in; // the system's IPv4 socket address, for addSearchAnswer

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
    // after it: unchanged for a search request, an answer too short, a device already listed, or a full
    // list.
    int addSearchAnswer(const unsigned char* datagram, long length, const sockaddr_in& sender, int devices,
                        char** entries);
    int getTCPPort(int* port);

    // Sends command lines to the device server's command port at address, dropping what it prints.
    // 0 sent; 103 the device could not be reached.
    static int sendDeviceCommands(const char* address, const char* const* commands, int count);

    // Removes the leading zeros of every dotted group (192.168.001.010 -> 192.168.1.10), in place.
    static void normaliseAddress(char* address);

    int socketHandle; // -1 while not connected
    // The connection's address and the destination of udpRequest (a search stores each answering device
    // there), each the 16 bytes of a struct sockaddr_in.
    alignas(4) unsigned char tcpAddress[16];
    alignas(4) unsigned char udpAddress[16];

private:
    bool connectSocket(long limitMs);
    bool reconnect();
    void noteReason(int error);
};

#endif
