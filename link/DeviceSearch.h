// Device server discovery: the search datagram sent to the device group, the list of devices that
// answered it, and the one-answer configuration requests. Nothing here touches the exported device list;
// TCPIP::sucheGeraete publishes a search's list there.
#ifndef DRAVLINK_DEVICESEARCH_H
#define DRAVLINK_DEVICESEARCH_H

#include "NetAddress.h"

// The devices that answered a search, in the order they answered, each device once by its hardware
// address. Entries read "AAA.BBB.CCC.DDD<tab>hh.hh.hh.hh.hh.hh<line feed>" and end with a terminator.
class DeviceList {
public:
    // Lists the device that sent datagram; false for a search request (ours back from the group, or
    // another host's), an answer too short to hold a hardware address, a device already listed, or a
    // full list (the rest is dropped).
    bool add(const unsigned char* datagram, long length, const sockaddr_in& sender);
    // Takes count entries of an earlier list (kDeviceEntrySize bytes apart), so that add leaves out the
    // devices listed there.
    void adopt(const char* entries, int count);
    int count() const { return devices; }
    const char* entry(int index) const { return entries[index]; }
    // The device that answered last: the destination of the next configuration request.
    const sockaddr_in& lastSender() const { return sender; }

private:
    char entries[kMaxListedDevices][kDeviceEntrySize] = {};
    int devices = 0;
    sockaddr_in sender{};
};

// A datagram socket bound to port on every interface; -1 when there is none.
int openDatagramSocket(int port);

// Sends the search request to the device group at port and lists every device that answers within the
// search time, however many datagrams arrive meanwhile. False when the socket cannot be had or nothing
// at all was heard; lastHeardMs tells when the last datagram came, counted from the request.
bool searchDevices(int port, DeviceList& found, long* lastHeardMs);

// Sends one configuration datagram from port to destination and waits for the first answer that is not
// the request itself (kUdpAnswerSize bytes at most): 0 answered, -1 no answer in time or no socket, -3
// the wait failed. answeredMs tells how long the answer took.
int requestDatagram(int port, const sockaddr_in& destination, const char* data, unsigned length, char* answer,
                    long* answeredMs);

#endif
