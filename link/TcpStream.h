// A TCP connection to one IPv4 address: connecting within a time limit, whole sends and receives within
// a time, and dropping what has arrived. The descriptor lives where its owner keeps it (the exported
// TCPIP in socketHandle), so a stream is a view over it; a stream never notes a reason itself, it hands
// the system's error number to its owner.
#ifndef DRAVLINK_TCPSTREAM_H
#define DRAVLINK_TCPSTREAM_H

#include "LinkLimits.h"
#include "NetAddress.h"

// Linux keeps trying an unanswered connect for about two minutes; a host waits about as long as it
// would for the same device on Windows.
constexpr int kConnectTimeoutMs = 21000;
// A send starts only on a connection that can take bytes at once.
constexpr int kSendReadyMs = 1;

// Waits for events on fd; a wait longer than one poll can take is cut into polls.
bool waitFor(int fd, short events, long milliseconds);

class TcpStream {
public:
    explicit TcpStream(int& descriptor) : fd(descriptor) {}

    bool isOpen() const { return fd >= 0; }
    // 0 connected (the descriptor blocking), or the system's error number (ETIMEDOUT after limitMs).
    int open(const sockaddr_in& address, long limitMs);
    void shut();
    bool waitReadable(long milliseconds) const;
    bool waitWritable(long milliseconds) const;

    // All count bytes, each part within timeoutMs. LinkLost shuts the stream, error telling why (0: the
    // peer closed it); TimedOut leaves the frame cut short, which is no frame.
    TransportResult write(const char* bytes, int count, unsigned timeoutMs, int* error);
    // All count bytes within timeoutMs in all; LinkLost as for write.
    TransportResult read(char* bytes, int count, unsigned timeoutMs, int* error);
    // Drops the bytes there when it starts, without waiting for more, so a peer that keeps sending holds
    // no one up. A peer that closed or reset the connection shuts the stream.
    void drain();
    // Drops what arrives until the peer is quiet for quietMs, limitMs at most.
    void dropUntilQuiet(int quietMs, int limitMs);

private:
    int& fd;
};

#endif
