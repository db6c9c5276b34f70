#pragma once

#include <string>

// A network namespace of the test's own, with loopback up and a multicast route on it, so that
// device searches and configuration messages never leave it. The calling thread joins it with
// Enter(); processes started from that thread afterwards run inside it too.
class NetNamespace {
public:
    // Why the namespace cannot be made here (not root, no `ip`), or empty when it can.
    static std::string Unavailable();

    NetNamespace(); // throws std::runtime_error when it cannot be set up
    ~NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    void Enter();
    void Leave();

private:
    void Cleanup();

    std::string name_;
    int namespaceFd_ = -1;
    int originalFd_ = -1;
    bool entered_ = false;
};
