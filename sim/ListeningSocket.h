#pragma once

#include <string>

// A listening stream socket: TCP on the loopback address, or a Unix socket at a path (removed again
// when the socket closes).
class ListeningSocket {
public:
    ListeningSocket() = default;
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    // port 0 takes any free port; port() tells which.
    bool listenLoopback(int port, std::string& error);
    bool listenUnix(const std::string& path, std::string& error);
    // A new connected descriptor, or -1.
    int accept() const;

    int fd() const { return fd_; }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::string unixPath_;
};
