/*
 * Plays a network device that is found and configured by UDP messages and takes text lines over
 * TCP. Start() opens the sockets, then Run() polls them in one thread and hands datagrams to
 * OnDatagram and client input to OnClientData. Configuration messages only fill the pending
 * settings; a restart message takes them over, closes all sockets but the group one and sets the
 * time at which Run() brings the device back up. While it is down, datagrams from the group socket
 * are still read, but only a mark is recorded and nothing is answered. The members are shared
 * without locks.
 */
#include "DeviceServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const groupAddress = "224.0.5.128";
const char* const prompt = "#> ";
const char* const unknownCommand = "Unknown command\r\n";
const char* const success = "Success";
const char* const failure = "Failure";
constexpr size_t macSize = 6;
constexpr size_t passwordSize = 4;
constexpr size_t maxDatagram = 1500;
constexpr char markDatagram[] = "MARK";
// A command line longer than this is no command: the client is dropped instead of being buffered.
constexpr size_t maxCommandLine = 1024;
constexpr size_t statusOffset = 23; // where a configuration answer carries its result word
constexpr int listenBacklog = 4;
constexpr auto bringUpRetry = std::chrono::seconds(1);

std::string AddressText(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

// The 18 characters are six pairs of digits, five dots and the terminating zero.
std::string MacText(const uint8_t* mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%.2x.%.2x.%.2x.%.2x.%.2x.%.2x", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

// Log lines stay one line each whatever a client sends.
std::string Printable(const std::string& text) {
    // A newline inside the text becomes the four characters \x0a, so it cannot start a second log
    // line.
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%.2x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Copies the four bytes as they lie in memory; the value is in network order already, so no
// conversion belongs here.
void AppendAddress(std::vector<uint8_t>& bytes, uint32_t address) {
    const auto* raw = reinterpret_cast<const uint8_t*>(&address);
    bytes.insert(bytes.end(), raw, raw + 4);
}

// memcpy is used because the address may lie at an unaligned place in the payload.
uint32_t ReadAddress(const uint8_t* bytes) {
    uint32_t address;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

bool ValidHostAddress(uint32_t address) {
    uint32_t host = ntohl(address);
    return host != 0 && (host >> 28) < 0xE; // neither 0.0.0.0 nor multicast or reserved
}

bool ValidMask(uint32_t mask) {
    uint32_t host = ntohl(mask);
    return host != 0 && ((~host + 1) & ~host) == 0; // ones followed by zeros
}

int UdpSocket(uint32_t address, int port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Resetting the descriptor to -1 makes a second call harmless and marks a client for removal in
// Run().
void CloseFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

} // namespace

DeviceServer::DeviceServer(const DeviceOptions& options) : options_(options), address_(options.address) {}

DeviceServer::~DeviceServer() {
    GoDown();
    CloseFd(groupFd_);
    if (log_) {
        std::fclose(log_);
    }
}

bool DeviceServer::Start() {
    if (!options_.logPath.empty()) {
        log_ = std::fopen(options_.logPath.c_str(), "a");
        if (!log_) {
            std::fprintf(stderr, "devserver: cannot open log %s: %s\n", options_.logPath.c_str(),
                         std::strerror(errno));
            return false;
        }
    }
    if (!OpenGroupSocket() || !BringUp()) {
        std::fprintf(stderr, "devserver: cannot open its sockets: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

// Binding to the group address instead of a local one keeps unicast datagrams off this socket. It
// stays open across restarts, so the membership is taken only once.
bool DeviceServer::OpenGroupSocket() {
    in_addr group{};
    inet_pton(AF_INET, groupAddress, &group);
    groupFd_ = UdpSocket(group.s_addr, options_.udpPort);
    if (groupFd_ < 0) {
        return false;
    }
    ip_mreq membership{};
    membership.imr_multiaddr = group;
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    return setsockopt(groupFd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
}

// Opens the unicast and listening sockets on address_. On failure some may be left open: the
// caller has to run GoDown(), as Run() and the destructor do. down_ is cleared last, once
// everything is bound.
bool DeviceServer::BringUp() {
    unicastFd_ = UdpSocket(address_, options_.udpPort);
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (unicastFd_ < 0 || listenFd_ < 0) {
        return false;
    }
    int on = 1;
    // Clients closed by GoDown() can leave connections in TIME_WAIT, which would otherwise block
    // binding the same port after a restart.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address_;
    local.sin_port = htons(static_cast<uint16_t>(options_.commandPort));
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        listen(listenFd_, listenBacklog) != 0) {
        return false;
    }
    down_ = false;
    return true;
}

void DeviceServer::GoDown() {
    CloseFd(unicastFd_);
    CloseFd(listenFd_);
    for (Client& client : clients_) {
        CloseFd(client.fd);
    }
    clients_.clear();
    down_ = true;
}

// The poll set is rebuilt on each pass: slot 0 is the group socket and, while up, 1 is unicast, 2
// is the listener and 3 onwards match clients_ in order.
void DeviceServer::Run(const volatile sig_atomic_t& stopRequested) {
    while (!stopRequested) {
        std::vector<pollfd> fds;
        fds.push_back({groupFd_, POLLIN, 0});
        if (!down_) {
            fds.push_back({unicastFd_, POLLIN, 0});
            fds.push_back({listenFd_, POLLIN, 0});
            for (const Client& client : clients_) {
                fds.push_back({client.fd, POLLIN, 0});
            }
        }
        int ready = poll(fds.data(), fds.size(), PollTimeoutMs());
        // EINTR is no failure: a signal that sets stopRequested also ends the poll, and the loop
        // condition then sees it.
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (down_ && Clock::now() >= upAgainAt_) {
            // Zero means that no new address is pending, so the current one is kept.
            address_ = pendingAddress_ ? pendingAddress_ : address_;
            if (BringUp()) {
                Log("up " + AddressText(address_));
            } else {
                // An address this host cannot serve: stay down and try again later, without spinning.
                GoDown();
                upAgainAt_ = Clock::now() + bringUpRetry;
                Log("bind-failed " + AddressText(address_));
            }
            // fds was built while the sockets were closed, so a new set is needed. A datagram
            // already waiting on the group socket stays queued for the next poll.
            continue;
        }
        if (ready <= 0) {
            continue;
        }
        if (fds[0].revents & POLLIN) {
            OnDatagram(groupFd_);
        }
        // The group datagram may have been a restart, after which the other descriptors in fds are
        // closed.
        if (down_ || fds.size() < 3) {
            continue;
        }
        if (fds[1].revents & POLLIN) {
            OnDatagram(unicastFd_);
        }
        if (fds[2].revents & POLLIN) {
            AcceptClient();
        }
        // A restart read from the unicast socket empties clients_, so down_ is tested before
        // indexing. Clients accepted just above were appended behind the polled ones and wait for
        // the next pass.
        for (size_t i = 3; i < fds.size() && !down_; ++i) {
            if (fds[i].revents != 0) {
                Client& client = clients_[i - 3];
                if (!OnClientData(client)) {
                    CloseFd(client.fd);
                }
            }
        }
        if (!down_) {
            // Closed clients are erased only after the loop, because removing one earlier would
            // shift the match between fds and clients_.
            clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                          [](const Client& client) { return client.fd < 0; }),
                           clients_.end());
        }
    }
}

// Waits without limit while up, and until upAgainAt_ while down; a time already past gives 0,
// since a negative timeout would wait forever.
int DeviceServer::PollTimeoutMs() const {
    if (!down_) {
        return -1;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(upAgainAt_ - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void DeviceServer::OnDatagram(int fd) {
    uint8_t buffer[maxDatagram];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t length = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    // A test's mark, recorded even while down: every record line before it was written before the mark
    // was read, so a test can tell what did not happen without waiting for it.
    if (length == static_cast<ssize_t>(sizeof markDatagram - 1) &&
        std::memcmp(buffer, markDatagram, sizeof markDatagram - 1) == 0) {
        Log("mark");
        return;
    }
    // The datagram has been taken off the queue by now, so a request sent during a restart is not
    // answered late.
    if (length <= 0 || down_) {
        return; // a restarting device hears nothing
    }
    digi::Message message;
    if (digi::Parse(buffer, static_cast<size_t>(length), message)) {
        OnMessage(message, from);
    }
}

void DeviceServer::OnMessage(const digi::Message& message, const sockaddr_in& from) {
    switch (message.type) {
    case digi::searchRequest:
        AnswerSearch(message.payload, from);
        break;
    case digi::setAddressRequest:
        OnSetAddress(message.payload, from);
        break;
    case digi::restartRequest:
        OnRestart(message.payload, from);
        break;
    case digi::dhcpRequest:
        OnDhcp(message.payload, from);
        break;
    default:
        break; // answers of other devices and unknown messages
    }
}

bool DeviceServer::IsMine(const uint8_t* mac) const {
    return std::memcmp(mac, options_.mac.data(), macSize) == 0;
}

// Answers a search for all devices or for this one; a search for another hardware address is
// neither logged nor answered.
void DeviceServer::AnswerSearch(const std::vector<uint8_t>& target, const sockaddr_in& from) {
    if (target.size() < macSize) {
        return;
    }
    static const uint8_t everyone[macSize] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    if (std::memcmp(target.data(), everyone, macSize) == 0) {
        Log("search all");
    } else if (IsMine(target.data())) {
        Log("search " + MacText(target.data()));
    } else {
        return;
    }
    constexpr size_t answerCapacity = 64;
    std::vector<uint8_t> payload;
    payload.reserve(answerCapacity);
    payload.push_back(0x00); // configuration version
    payload.push_back(0x01);
    payload.insert(payload.end(), options_.mac.begin(), options_.mac.end());
    AppendAddress(payload, address_);
    AppendAddress(payload, mask_);
    AppendAddress(payload, gateway_);
    payload.push_back(dhcp_ ? 1 : 0);
    const char name[] = "devserver";
    // sizeof name counts the terminating zero, so ten bytes are appended.
    payload.insert(payload.end(), name, name + sizeof name);
    Answer(digi::searchAnswer, payload, from);
}

// The payload holds address, mask and gateway at 0, 4 and 8 and the hardware address at 12, and at
// least one more byte must follow: 19 in all. A refused setting is still answered, with the
// failure word, and leaves earlier pending settings alone.
void DeviceServer::OnSetAddress(const std::vector<uint8_t>& payload, const sockaddr_in& from) {
    constexpr size_t macAt = 12;
    if (payload.size() < macAt + macSize + 1 || !IsMine(payload.data() + macAt)) {
        return;
    }
    uint32_t address = ReadAddress(payload.data());
    uint32_t mask = ReadAddress(payload.data() + 4);
    uint32_t gateway = ReadAddress(payload.data() + 8);
    Log("fixed " + AddressText(address) + " " + AddressText(mask) + " " + AddressText(gateway) + " " +
        MacText(payload.data() + macAt));
    bool accepted = !options_.failConfig && ValidHostAddress(address) && ValidMask(mask);
    if (accepted) {
        pendingAddress_ = address;
        pendingMask_ = mask;
        pendingGateway_ = gateway;
        // The later message wins: a fixed address cancels a DHCP switch that has not been carried
        // out yet.
        pendingDhcp_ = false;
    }
    std::vector<uint8_t> answer(options_.mac.begin(), options_.mac.end());
    AppendAddress(answer, address);
    // Zeros pad the payload so that the result word starts at statusOffset, counted from the start
    // of the header.
    answer.resize(statusOffset - digi::headerSize, 0);
    const char* word = accepted ? success : failure;
    answer.insert(answer.end(), word, word + std::strlen(word) + 1);
    Answer(digi::setAddressAnswer, answer, from);
}

// The answer must go out before GoDown(), which closes the socket it is sent from.
void DeviceServer::OnRestart(const std::vector<uint8_t>& payload, const sockaddr_in& from) {
    if (payload.size() < macSize || !IsMine(payload.data())) {
        return;
    }
    Log("restart " + MacText(payload.data()));
    Answer(digi::restartAnswer, std::vector<uint8_t>(options_.mac.begin(), options_.mac.end()), from);
    if (pendingDhcp_) {
        dhcp_ = true;
        // A dhcpAddress of 0 leaves nothing pending, so Run() keeps the current address.
        pendingAddress_ = options_.dhcpAddress;
    } else if (pendingAddress_) {
        dhcp_ = false;
        // Mask and gateway change at once, the address only when Run() brings the device up; no
        // answer goes out in between.
        mask_ = pendingMask_;
        gateway_ = pendingGateway_;
    }
    pendingDhcp_ = false;
    GoDown();
    upAgainAt_ = Clock::now() + std::chrono::milliseconds(options_.restartMs);
}

// Byte 0 must be 1, the hardware address follows at 1, the password length at 7 and the password
// at 8, so an accepted payload has at least 12 bytes.
void DeviceServer::OnDhcp(const std::vector<uint8_t>& payload, const sockaddr_in& from) {
    constexpr size_t macAt = 1;
    constexpr size_t passwordLengthAt = macAt + macSize;
    if (payload.size() < passwordLengthAt + 1 || !IsMine(payload.data() + macAt)) {
        return;
    }
    size_t passwordLength = payload[passwordLengthAt];
    const char* password = reinterpret_cast<const char*>(payload.data()) + passwordLengthAt + 1;
    // The order matters: both lengths are checked before memcmp reads four bytes from each side.
    // An empty configured password fails the size test, so the switch is then refused.
    bool accepted = payload[0] == 1 && passwordLength == passwordSize &&
                    payload.size() >= passwordLengthAt + 1 + passwordLength &&
                    options_.password.size() == passwordSize &&
                    std::memcmp(password, options_.password.data(), passwordSize) == 0;
    Log("dhcp " + MacText(payload.data() + macAt) + (accepted ? " password ok" : " password wrong"));
    if (!accepted) {
        return; // a wrong password gets no answer, as if the device had not heard it
    }
    pendingDhcp_ = true;
    std::vector<uint8_t> answer(options_.mac.begin(), options_.mac.end());
    answer.resize(statusOffset - digi::headerSize, 0);
    answer.insert(answer.end(), success, success + std::strlen(success) + 1);
    Answer(digi::dhcpAnswer, answer, from);
}

// Sending from the unicast socket gives the answer the device's own address as source, even when
// the request came through the group.
void DeviceServer::Answer(uint16_t type, const std::vector<uint8_t>& payload, const sockaddr_in& to) {
    std::vector<uint8_t> bytes = digi::Build(type, payload);
    sendto(unicastFd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void DeviceServer::AcceptClient() {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    Log("connect");
    clients_.push_back({fd, {}});
    // Without MSG_NOSIGNAL, a peer that has already closed would raise SIGPIPE, which ends the
    // process by default.
    send(fd, prompt, std::strlen(prompt), MSG_NOSIGNAL);
}

// TCP does not keep line boundaries, so input collects in pending and is cut at newlines; one call
// may run several commands or none. False tells Run() to close the client.
bool DeviceServer::OnClientData(Client& client) {
    char buffer[512];
    ssize_t length = recv(client.fd, buffer, sizeof buffer, 0);
    if (length <= 0) {
        // Input without a final newline is logged when the connection ends, but not run as a
        // command.
        if (!client.pending.empty()) {
            Log("partial " + Printable(client.pending));
        }
        return false;
    }
    client.pending.append(buffer, static_cast<size_t>(length));
    size_t end;
    while ((end = client.pending.find('\n')) != std::string::npos) {
        std::string line = client.pending.substr(0, end);
        client.pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        OnCommandLine(client, line);
    }
    // Complete lines are gone by now, so the limit applies to the unfinished rest.
    if (client.pending.size() > maxCommandLine) {
        Log("line too long, dropped");
        return false;
    }
    return true;
}

// Lines starting with "set " and empty lines get just the prompt. "settings" lacks the space and
// counts as unknown.
void DeviceServer::OnCommandLine(Client& client, const std::string& line) {
    Log("cmd " + Printable(line));
    if (line.rfind("set ", 0) != 0 && !line.empty()) {
        send(client.fd, unknownCommand, std::strlen(unknownCommand), MSG_NOSIGNAL);
    }
    send(client.fd, prompt, std::strlen(prompt), MSG_NOSIGNAL);
}

void DeviceServer::Log(const std::string& line) {
    if (log_) {
        std::fprintf(log_, "%s\n", line.c_str());
        // Flushing after each line lets another process read the record while the server is still
        // running.
        std::fflush(log_);
    }
}
