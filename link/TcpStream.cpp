/*
 * Runs a TCP connection over a descriptor that its owner holds, so opening and shutting here
 * change the owner's value too; a negative one means closed. open connects without blocking but
 * hands over a blocking descriptor, which is why read polls through waitFor before each recv and
 * drain asks for MSG_DONTWAIT. When write, read or drain finds the peer gone, the stream is shut,
 * while a time-out leaves it open.
 */
#include "TcpStream.h"

#include "LinkClock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#endif
#ifdef _WIN32
#include "win/PosixSockets.h" // last: it gives the POSIX socket names their Winsock forms
#else
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

constexpr int kDrainBufferSize = 4096;
constexpr int kQuietBufferSize = 256;

} // namespace

// poll reports errors and hang-ups whatever events were asked for, so true does not prove the
// connection sound; the next call on fd finds that out. The deadline is fixed once, so a wait
// interrupted by a signal resumes with just the time left. A time of 0 still polls once.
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
        // With more than INT_MAX milliseconds left, the poll that ran out was just one slice of
        // the wait, so the loop goes on.
        if (ready == 0 && left <= INT_MAX) {
            return false;
        }
    }
}

int TcpStream::open(const sockaddr_in& address, long limitMs) {
    shut();
    const int socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socketFd < 0) {
        return errno;
    }
    int result = connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int error = result == 0 ? 0 : errno;
    if (result != 0 && error == EINPROGRESS) {
        // This stands if the wait fails. Otherwise SO_ERROR replaces it with the real outcome,
        // since a refused connect makes the socket writable too.
        error = ETIMEDOUT;
        if (waitFor(socketFd, POLLOUT, limitMs)) {
            socklen_t length = sizeof error;
            getsockopt(socketFd, SOL_SOCKET, SO_ERROR, &error, &length);
        }
    }
    if (error != 0) {
        close(socketFd);
        return error;
    }
    fcntl(socketFd, F_SETFL, fcntl(socketFd, F_GETFL) & ~O_NONBLOCK);
    // Stored on success only: after a failed open the owner's descriptor stays closed by the
    // shut() above.
    fd = socketFd;
    return 0;
}

void TcpStream::shut() {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

bool TcpStream::waitReadable(long milliseconds) const {
    return waitFor(fd, POLLIN, milliseconds);
}

bool TcpStream::waitWritable(long milliseconds) const {
    return waitFor(fd, POLLOUT, milliseconds);
}

// send may take fewer bytes than offered, so the loop goes on from sent. MSG_NOSIGNAL turns a
// closed peer into an error instead of a SIGPIPE, which by default ends the process. errno is
// saved before shut(), whose close could change it.
TransportResult TcpStream::write(const char* bytes, int count, unsigned timeoutMs, int* error) {
    int sent = 0;
    while (sent < count) {
        const ssize_t n = send(fd, bytes + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && waitWritable(static_cast<long>(timeoutMs))) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return TransportResult::TimedOut;
        } else {
            *error = n < 0 ? errno : 0; // the peer closed or reset the connection
            shut();
            return TransportResult::LinkLost;
        }
    }
    return TransportResult::Ok;
}

// One deadline covers all the bytes, however many pieces they come in. On a time-out the bytes
// received so far are already taken from the socket, and the caller is not told how many.
TransportResult TcpStream::read(char* bytes, int count, unsigned timeoutMs, int* error) {
    const long deadline = monotonicMs() + static_cast<long>(timeoutMs);
    int received = 0;
    while (received < count) {
        const long left = deadline - monotonicMs();
        if (left < 0 || !waitReadable(left)) {
            return TransportResult::TimedOut;
        }
        const ssize_t n = recv(fd, bytes + received, static_cast<size_t>(count - received), 0);
        if (n > 0) {
            received += static_cast<int>(n);
        } else if (n == 0 || errno != EINTR) {
            *error = n == 0 ? 0 : errno; // the peer closed the connection
            shut();
            return TransportResult::LinkLost;
        }
    }
    return TransportResult::Ok;
}

void TcpStream::drain() {
    char discard[kDrainBufferSize];
    int waiting = 0;
    if (fd >= 0 && ioctl(fd, FIONREAD, &waiting) != 0) {
        waiting = 0;
    }
    // One byte more than is there: that read tells a connection the peer closed (end of stream).
    long left = static_cast<long>(std::max(waiting, 0)) + 1;
    // With 5000 bytes waiting, left starts at 5001: the first recv takes 4096, the next asks for
    // 905 and gets 904. The last asks for 1 and finds nothing (break) or the end of the stream
    // (shut, which ends the loop through fd).
    while (fd >= 0 && left > 0) {
        const size_t size = static_cast<size_t>(std::min<long>(left, sizeof discard));
        const ssize_t n = recv(fd, discard, size, MSG_DONTWAIT);
        if (n > 0) {
            left -= n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            shut(); // closed by the peer, or reset
        }
    }
}

// The limit is checked only between waits, so the call can overrun it by up to quietMs. A closed
// or failed connection just ends it; the stream is not shut here.
void TcpStream::dropUntilQuiet(int quietMs, int limitMs) {
    char discard[kQuietBufferSize];
    const long limit = monotonicMs() + limitMs;
    while (monotonicMs() < limit && waitReadable(quietMs)) {
        if (recv(fd, discard, sizeof discard, 0) <= 0) {
            return;
        }
    }
}
