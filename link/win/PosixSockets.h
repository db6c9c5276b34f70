// The few POSIX socket calls of the network transport, over Winsock 2, so that the transport's logic is
// one text on both systems. Included last by the network sources only, in place of the POSIX headers.
//
// Descriptors stay ints: Winsock hands out kernel handles, which fit. Every call that fails leaves the
// matching errno value, as the shared code reads errno; poll() waits with select(), which (unlike WSAPoll
// on older systems) also reports a refused connect.
#ifndef DRAVLINK_WIN_POSIXSOCKETS_H
#define DRAVLINK_WIN_POSIXSOCKETS_H

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/types.h>

using in_addr_t = ULONG;

namespace winsock {

constexpr int kCloexec = 0x80000;
constexpr int kNonblock = 0x800;
constexpr int kDupfdCloexec = 1030;
constexpr int kGetFlags = 3;
constexpr int kSetFlags = 4;
constexpr int kNonblockFlag = 0x800;
constexpr int kNoOption = -1;
constexpr int kDontWait = 0x40000000; // no Winsock flag has this bit

struct PollItem {
    int fd;
    short events;
    short revents;
};
constexpr short kPollIn = 0x001;
constexpr short kPollOut = 0x004;
constexpr short kPollErr = 0x008;

inline int errnoOf(int wsaError) {
    switch (wsaError) {
    case WSAEWOULDBLOCK:
        return EAGAIN;
    case WSAEINPROGRESS:
        return EINPROGRESS;
    case WSAEINTR:
        return EINTR;
    case WSAECONNREFUSED:
        return ECONNREFUSED;
    case WSAECONNRESET:
        return ECONNRESET;
    case WSAECONNABORTED:
        return ECONNABORTED;
    case WSAETIMEDOUT:
        return ETIMEDOUT;
    case WSAENETUNREACH:
        return ENETUNREACH;
    case WSAEHOSTUNREACH:
        return EHOSTUNREACH;
    case WSAEADDRINUSE:
        return EADDRINUSE;
    case WSAENOTCONN:
        return ENOTCONN;
    case WSAEINVAL:
        return EINVAL;
    default:
        return EIO;
    }
}

inline int fail() {
    errno = errnoOf(WSAGetLastError());
    return -1;
}

inline SOCKET handleOf(int fd) {
    return static_cast<SOCKET>(static_cast<unsigned>(fd));
}

// Winsock is started once per process, on the first socket; the library never stops it (the process's
// end does).
inline bool started() {
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

inline int setBlocking(SOCKET handle, bool blocking) {
    u_long nonblocking = blocking ? 0 : 1;
    return ioctlsocket(handle, FIONBIO, &nonblocking) == 0 ? 0 : fail();
}

// Windows sockets are not inherited by the programs a host starts unless asked for, so "close on exec" is
// the default there.
inline int openSocket(int domain, int type, int protocol) {
    if (!started()) {
        errno = EIO;
        return -1;
    }
    const SOCKET handle = ::socket(domain, type & ~(kCloexec | kNonblock), protocol);
    if (handle == INVALID_SOCKET) {
        return fail();
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
    if ((type & kNonblock) != 0 && setBlocking(handle, false) != 0) {
        closesocket(handle);
        return -1;
    }
    return static_cast<int>(handle);
}

inline int closeSocket(int fd) {
    return closesocket(handleOf(fd)) == 0 ? 0 : fail();
}

// F_DUPFD_CLOEXEC: a second socket of the same connection for this process; F_GETFL/F_SETFL: only the
// blocking mode is known (Winsock cannot report it, and the transport only ever clears it).
inline int control(int fd, int command, int argument = 0) {
    if (command == kDupfdCloexec) {
        WSAPROTOCOL_INFOW info{};
        if (WSADuplicateSocketW(handleOf(fd), GetCurrentProcessId(), &info) != 0) {
            return fail();
        }
        const SOCKET copy =
            WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, 0);
        return copy == INVALID_SOCKET ? fail() : static_cast<int>(copy);
    }
    if (command == kGetFlags) {
        return 0;
    }
    if (command == kSetFlags) {
        return setBlocking(handleOf(fd), (argument & kNonblockFlag) == 0);
    }
    errno = EINVAL;
    return -1;
}

inline int waitReady(PollItem* items, unsigned count, int timeoutMs) {
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    for (unsigned i = 0; i < count; ++i) {
        items[i].revents = 0;
        if ((items[i].events & kPollIn) != 0) {
            FD_SET(handleOf(items[i].fd), &readable);
        }
        if ((items[i].events & kPollOut) != 0) {
            FD_SET(handleOf(items[i].fd), &writable);
        }
        FD_SET(handleOf(items[i].fd), &failed);
    }
    timeval limit{};
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = (timeoutMs % 1000) * 1000;
    const int ready = ::select(0, &readable, &writable, &failed, timeoutMs < 0 ? nullptr : &limit);
    if (ready == SOCKET_ERROR) {
        return fail();
    }
    int readyItems = 0;
    for (unsigned i = 0; i < count; ++i) {
        const SOCKET handle = handleOf(items[i].fd);
        if (FD_ISSET(handle, &readable)) {
            items[i].revents |= kPollIn;
        }
        if (FD_ISSET(handle, &writable)) {
            items[i].revents |= kPollOut;
        }
        if (FD_ISSET(handle, &failed)) {
            items[i].revents |= kPollErr;
        }
        readyItems += items[i].revents != 0 ? 1 : 0;
    }
    return readyItems;
}

// FIONREAD: the bytes waiting in the connection.
inline int ioControl(int fd, long request, int* value) {
    u_long amount = 0;
    if (ioctlsocket(handleOf(fd), request, &amount) != 0) {
        return fail();
    }
    *value = static_cast<int>(amount);
    return 0;
}

inline int connectTo(int fd, const sockaddr* address, int length) {
    if (::connect(handleOf(fd), address, length) == 0) {
        return 0;
    }
    // A non-blocking connect on its way: what POSIX calls EINPROGRESS.
    if (WSAGetLastError() == WSAEWOULDBLOCK) {
        errno = EINPROGRESS;
        return -1;
    }
    return fail();
}

inline int bindTo(int fd, const sockaddr* address, int length) {
    return ::bind(handleOf(fd), address, length) == 0 ? 0 : fail();
}

inline int setOption(int fd, int level, int name, const void* value, int length) {
    if (name == kNoOption) {
        return 0;
    }
    return ::setsockopt(handleOf(fd), level, name, static_cast<const char*>(value), length) == 0 ? 0 : fail();
}

inline int getOption(int fd, int level, int name, void* value, socklen_t* length) {
    if (::getsockopt(handleOf(fd), level, name, static_cast<char*>(value), length) != 0) {
        return fail();
    }
    // SO_ERROR holds a Winsock code; the transport reads it as an errno value.
    if (level == SOL_SOCKET && name == SO_ERROR && *length == static_cast<socklen_t>(sizeof(int))) {
        int* error = static_cast<int*>(value);
        *error = *error == 0 ? 0 : errnoOf(*error);
    }
    return 0;
}

inline ssize_t sendBytes(int fd, const void* bytes, size_t count, int) {
    const int n = ::send(handleOf(fd), static_cast<const char*>(bytes), static_cast<int>(count), 0);
    return n == SOCKET_ERROR ? fail() : n;
}

// MSG_DONTWAIT: Winsock has no such flag; the socket is non-blocking for this one call (the transport's
// sockets are blocking otherwise).
inline ssize_t receiveBytes(int fd, void* bytes, size_t count, int flags) {
    const bool dontWait = (flags & kDontWait) != 0;
    if (dontWait && setBlocking(handleOf(fd), false) != 0) {
        return -1;
    }
    const int n =
        ::recv(handleOf(fd), static_cast<char*>(bytes), static_cast<int>(count), flags & ~kDontWait);
    const int error = n == SOCKET_ERROR ? WSAGetLastError() : 0;
    if (dontWait) {
        setBlocking(handleOf(fd), true);
    }
    if (n == SOCKET_ERROR) {
        errno = errnoOf(error);
        return -1;
    }
    return n;
}

inline ssize_t sendDatagram(int fd, const void* bytes, size_t count, int, const sockaddr* to, int length) {
    const int n =
        ::sendto(handleOf(fd), static_cast<const char*>(bytes), static_cast<int>(count), 0, to, length);
    return n == SOCKET_ERROR ? fail() : n;
}

inline ssize_t receiveDatagram(int fd, void* bytes, size_t count, int flags, sockaddr* from,
                               socklen_t* length) {
    const int n =
        ::recvfrom(handleOf(fd), static_cast<char*>(bytes), static_cast<int>(count), flags, from, length);
    return n == SOCKET_ERROR ? fail() : n;
}

// The reasons a host reads (dravlink_last_reason) in the same words as on Linux; the C runtime knows no
// texts for the network errno values.
inline const char* errorText(int error) {
    switch (error) {
    case ECONNREFUSED:
        return "Connection refused";
    case ECONNRESET:
        return "Connection reset by peer";
    case ECONNABORTED:
        return "Software caused connection abort";
    case ETIMEDOUT:
        return "Connection timed out";
    case ENETUNREACH:
        return "Network is unreachable";
    case EHOSTUNREACH:
        return "No route to host";
    case EADDRINUSE:
        return "Address already in use";
    case ENOTCONN:
        return "Transport endpoint is not connected";
    case EINPROGRESS:
        return "Operation now in progress";
    case EAGAIN:
        return "Resource temporarily unavailable";
    default:
        return ::strerror(error);
    }
}

} // namespace winsock

// The shared code calls std::strerror; only in this translation unit does the name lead to the texts above.
namespace std {
using ::winsock::errorText;
}

// The names the shared code uses, each to its Winsock form above.
#define socket winsock::openSocket
#define close winsock::closeSocket
#define fcntl winsock::control
#define ioctl winsock::ioControl
#define poll winsock::waitReady
#define pollfd winsock::PollItem
#define connect winsock::connectTo
#define bind winsock::bindTo
#define setsockopt winsock::setOption
#define getsockopt winsock::getOption
#define send winsock::sendBytes
#define recv winsock::receiveBytes
#define sendto winsock::sendDatagram
#define recvfrom winsock::receiveDatagram
#undef POLLIN
#undef POLLOUT
#define POLLIN winsock::kPollIn
#define POLLOUT winsock::kPollOut
#define SOCK_CLOEXEC winsock::kCloexec
#define SOCK_NONBLOCK winsock::kNonblock
#define F_DUPFD_CLOEXEC winsock::kDupfdCloexec
#define F_GETFL winsock::kGetFlags
#define F_SETFL winsock::kSetFlags
#define O_NONBLOCK winsock::kNonblockFlag
#define MSG_NOSIGNAL 0
#define MSG_DONTWAIT winsock::kDontWait
#define strerror errorText
// Windows delivers group datagrams only to the sockets that joined the group.
#define IP_MULTICAST_ALL winsock::kNoOption

#endif
