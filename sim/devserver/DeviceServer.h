#pragma once

#include "DeviceOptions.h"
#include "DigiMessage.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <string>
#include <vector>

// One simulated device server: answers the discovery search and the configuration messages that carry
// its hardware address, restarts with its new settings, and takes "set ..." lines on its command port.
// Single-threaded; Run() polls every socket until Stop() or a termination signal.
class DeviceServer {
public:
    explicit DeviceServer(const DeviceOptions& options);
    ~DeviceServer();
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    bool Start();
    void Run(const volatile sig_atomic_t& stopRequested);

private:
    using Clock = std::chrono::steady_clock;
    struct Client {
        int fd = -1;
        std::string pending;
    };

    bool OpenGroupSocket();
    bool BringUp();
    void GoDown();
    void OnDatagram(int fd);
    void OnMessage(const digi::Message& message, const sockaddr_in& from);
    void AnswerSearch(const std::vector<uint8_t>& target, const sockaddr_in& from);
    void OnSetAddress(const std::vector<uint8_t>& payload, const sockaddr_in& from);
    void OnRestart(const std::vector<uint8_t>& payload, const sockaddr_in& from);
    void OnDhcp(const std::vector<uint8_t>& payload, const sockaddr_in& from);
    void Answer(uint16_t type, const std::vector<uint8_t>& payload, const sockaddr_in& to);
    void AcceptClient();
    bool OnClientData(Client& client);
    void OnCommandLine(Client& client, const std::string& line);
    bool IsMine(const uint8_t* mac) const;
    int PollTimeoutMs() const;
    void Log(const std::string& line);

    DeviceOptions options_;
    uint32_t address_;
    uint32_t mask_ = 0;
    uint32_t gateway_ = 0;
    bool dhcp_ = false;
    uint32_t pendingAddress_ = 0;
    uint32_t pendingMask_ = 0;
    uint32_t pendingGateway_ = 0;
    bool pendingDhcp_ = false;
    bool down_ = false;
    Clock::time_point upAgainAt_;
    int groupFd_ = -1;
    int unicastFd_ = -1;
    int listenFd_ = -1;
    std::vector<Client> clients_;
    FILE* log_ = nullptr;
};
