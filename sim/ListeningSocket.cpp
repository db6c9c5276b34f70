/*
 * Opens a listening TCP or Unix socket, hands out connected descriptors and cleans up when
 * destroyed. Call one listen function, once per object: both store into fd_ and close nothing that
 * was there before. A failed call returns false with a message in error, and the destructor closes
 * whatever fd_ then holds.
 */
#include "ListeningSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr int kBacklog = 8;
constexpr mode_t kOwnerOnly = 0600;

bool isSocket(const std::string& path) {
    // lstat does not follow a symbolic link, so a link to a socket does not count as one.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}
} // namespace

ListeningSocket::~ListeningSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    // unixPath_ is set only after listenUnix() got as far as listening, so a failed start removes
    // nothing here. The type check spares a file that has since taken the socket's place.
    if (!unixPath_.empty() && isSocket(unixPath_)) {
        ::unlink(unixPath_.c_str());
    }
}

bool ListeningSocket::listenLoopback(int port, std::string& error) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, kBacklog) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    // getsockname() has overwritten address with the bound one, so a request for port 0 ends with
    // the number the system chose.
    port_ = ntohs(address.sin_port);
    return true;
}

bool ListeningSocket::listenUnix(const std::string& path, std::string& error) {
    sockaddr_un address{};
    // The terminating zero must fit as well, so a length equal to the array's size is already too
    // long.
    if (path.size() >= sizeof address.sun_path) {
        error = "control socket path too long: " + path;
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // A socket left by an earlier run is taken over; any other file there is not ours to remove.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            error = "refusing to replace " + path + ": it exists and is not a socket";
            return false;
        }
        ::unlink(path.c_str());
    }
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, kBacklog) != 0) {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        return false;
    }
    unixPath_ = path;
    // Control lines can load and save files: only the owner may send them.
    ::chmod(path.c_str(), kOwnerOnly);
    return true;
}

int ListeningSocket::accept() const {
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); // fails harmlessly on Unix sockets
    }
    return fd;
}
