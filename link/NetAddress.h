// IPv4 addresses of the network transport: the device server's ports and group, address texts, and the
// socket addresses that the exported TCPIP keeps as plain bytes.
#ifndef DRAVLINK_NETADDRESS_H
#define DRAVLINK_NETADDRESS_H

#include "dravlink.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using in_addr_t = unsigned long;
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

// The bytes of a stored socket address: what TCPIP's tcpAddress and udpAddress hold.
using StoredAddress = unsigned char[16];
static_assert(sizeof(sockaddr_in) == sizeof(StoredAddress), "a stored address holds one sockaddr_in");

sockaddr_in loadAddress(const StoredAddress& stored);
void storeAddress(StoredAddress& stored, const sockaddr_in& address);
sockaddr_in ipv4Address(in_addr_t address, int port);
in_addr_t deviceGroup();
// Removes the leading zeros of every dotted group (192.168.001.010 -> 192.168.1.10), in place.
void normaliseAddress(char* address);
// The address a link name or device list entry names: its first word, leading zeros dropped (they would
// read as octal). False, with the normalised text, when that is no IPv4 address.
bool readAddress(const char* name, in_addr* address, char* normalised, unsigned capacity);

#endif
