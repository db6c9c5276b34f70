// The network transport against readersim serving its frames over TCP inside the test's namespace.
#include "NetFixture.h"
#include "ReaderCommands.h"
#include "SimProcess.h"
#include "dravlink.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kShortTimeoutMs = 200;

class TransportTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        reader_ = std::make_unique<SimProcess>(std::vector<std::string>{"--tcp", "2101"});
    }

    int Exchange(std::string port, std::string command, std::string* answerText = nullptr) {
        char answer[1024] = {};
        int length = sizeof answer;
        int code = request(Name(port), command.data(), static_cast<int>(command.size()), answer, &length);
        if (answerText != nullptr) {
            *answerText = answer;
        }
        return code;
    }

    std::unique_ptr<SimProcess> reader_;
};

TEST_F(TransportTest, ZeroPaddedAddressReachesTheReaderAndKeepsNamingTheLink) {
    std::string padded = "127.000.000.001";
    ASSERT_EQ(openPort(Name(padded)), 0) << errtxt;

    std::string answer;
    EXPECT_EQ(Exchange("127.000.000.001", cmd::kResetReader, &answer), 0) << errtxt;
    EXPECT_EQ(answer, "ARKA-01 readersim");
    EXPECT_EQ(reader_->receivedCommands(), std::vector<std::string>{cmd::kResetReader});

    std::string again = "127.000.000.001";
    EXPECT_EQ(openPort(Name(again)), 102) << "the same text names the open link";
    unsigned tcpPort = 0;
    EXPECT_EQ(_getPort(Name(again), &tcpPort), 0);
    EXPECT_EQ(tcpPort, 2101u);
    EXPECT_EQ(_getPort(Name(again), nullptr), 110);
    EXPECT_EQ(closePort(Name(again)), 0);
}

// Hosts pass names padded with blanks (fixed-length strings) or a whole device list entry: the link
// is the name's first word.
TEST_F(TransportTest, NameWithMoreThanAnAddressConnectsToItsFirstWord) {
    for (std::string name : {"127.000.000.001   ", "127.000.000.001\t00.11.22.aa.bb.cc\n"}) {
        ASSERT_EQ(openPort(Name(name)), 0) << errtxt;
        EXPECT_EQ(Exchange("127.000.000.001", cmd::kResetReader), 0) << errtxt;
        std::string stored = "127.000.000.001";
        EXPECT_EQ(closePort(Name(stored)), 0);
    }
}

// The timeout is unsigned: the largest values mean a long wait, not none at all.
TEST_F(TransportTest, LargestTimeoutStillWaitsForTheAnswer) {
    std::string port = "127.0.0.1";
    ASSERT_EQ(openPort(Name(port)), 0);
    ASSERT_EQ(setTimeout(Name(port), 0xFFFFFFFFu), 0);
    reader_->control("fault delay:50");
    EXPECT_EQ(Exchange(port, cmd::kResetReader), 0) << errtxt;
}

TEST_F(TransportTest, SilentReaderTimesOutAndLateBytesAreDiscardedBeforeTheNextExchange) {
    std::string port = "127.0.0.1";
    ASSERT_EQ(openPort(Name(port)), 0);
    ASSERT_EQ(setTimeout(Name(port), kShortTimeoutMs), 0);

    reader_->control("fault silent");
    EXPECT_EQ(Exchange(port, cmd::kResetReader), 104);

    // An answer that comes after the time-out stays in the connection until the next exchange clears it.
    reader_->control("fault delay:300");
    EXPECT_EQ(Exchange(port, cmd::kResetReader), 104);
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_EQ(clearBuffer(Name(port)), 0);
    char byte = 0;
    EXPECT_EQ(readRaw(Name(port), &byte, 1), 104) << "nothing may be left after clearBuffer";

    std::string answer;
    EXPECT_EQ(Exchange(port, cmd::kResetReader, &answer), 0) << errtxt;
    EXPECT_EQ(answer, "ARKA-01 readersim");
}

// A device that never stops sending does not hold the next exchange: clearing the link drops what has
// arrived and returns while the device still talks.
TEST_F(TransportTest, ClearingTheLinkOfADeviceThatKeepsTalkingReturnsWhileItTalks) {
    reader_.reset(); // the test's own device server takes the port
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(2101);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    std::atomic<bool> talking{false};
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    // Sends as fast as the connection takes it for at most five seconds, so the connection never falls
    // quiet; done is set before the last bytes, so a drain that waits for quiet can only return after it.
    std::thread device([&] {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) != 1) {
            done = true;
            return;
        }
        const int peer = ::accept(listener, nullptr, nullptr);
        const std::string chunk(4096, 'x');
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (peer >= 0 && !stop && std::chrono::steady_clock::now() < end) {
            pollfd room{peer, POLLOUT, 0};
            if (::poll(&room, 1, 100) == 1) {
                ::send(peer, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                talking = true;
            }
        }
        done = true;
        if (peer >= 0) {
            ::send(peer, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(peer);
        }
    });
    std::string port = "127.0.0.1";
    EXPECT_EQ(openPort(Name(port)), 0) << errtxt;
    while (!talking && !done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(clearBuffer(Name(port)), 0) << errtxt;
    EXPECT_FALSE(done) << "the drain waited until the device fell silent";
    stop = true;
    device.join();
    ::close(listener);
}

// A device server that drops the connection: the link is lost (as a serial device that went away), and
// the next exchange connects again, also to a server that was gone for a while.
TEST_F(TransportTest, ClosedConnectionIsLinkLostAndTheNextExchangeConnectsAgain) {
    std::string port = "127.0.0.1";
    ASSERT_EQ(openPort(Name(port)), 0);
    ASSERT_EQ(setTimeout(Name(port), kShortTimeoutMs), 0);
    reader_->control("fault hangup");
    EXPECT_EQ(Exchange(port, cmd::kResetReader), 101);
    EXPECT_STREQ(errtxt, "port error");
    EXPECT_EQ(Exchange(port, cmd::kResetReader), 0) << errtxt;

    reader_.reset();
    EXPECT_EQ(Exchange(port, cmd::kResetReader), 107) << "nothing listens";
    reader_ = std::make_unique<SimProcess>(std::vector<std::string>{"--tcp", "2101"});
    std::string answer;
    EXPECT_EQ(Exchange(port, cmd::kResetReader, &answer), 0) << errtxt;
    EXPECT_NE(answer.find("RK"), std::string::npos) << answer;
    EXPECT_EQ(closePort(Name(port)), 0);
}

TEST_F(TransportTest, TcpPortChangeConnectsToTheNewPort) {
    SimProcess second({"--tcp", "2102"});
    std::string port = "127.0.0.1";
    ASSERT_EQ(openPort(Name(port)), 0);

    ASSERT_EQ(setTcpPort(Name(port), 2102), 0) << errtxt;
    unsigned tcpPort = 0;
    EXPECT_EQ(_getPort(Name(port), &tcpPort), 0);
    EXPECT_EQ(tcpPort, 2102u);
    EXPECT_EQ(Exchange(port, cmd::kResetReader), 0) << errtxt;
    EXPECT_EQ(second.receivedCommands(), std::vector<std::string>{cmd::kResetReader});
    EXPECT_TRUE(reader_->receivedCommands().empty());

    EXPECT_EQ(setUdpPort(Name(port), 2400), 0);
    EXPECT_EQ(_getPort(Name(port), &tcpPort), 0);
    EXPECT_EQ(tcpPort, 2102u) << "the UDP port is a setting of its own";

    EXPECT_EQ(setTcpPort(Name(port), 2199), 107) << "nothing listens there";
    std::string closed = "127.0.0.2";
    EXPECT_EQ(setTcpPort(Name(closed), 2101), -2);
    EXPECT_EQ(setUdpPort(Name(closed), 2362), -2);
    EXPECT_EQ(setTcpPort(reinterpret_cast<char*>(-1), 2101), 107);
}

class UnreachableTest : public NetFixture {};

TEST_F(UnreachableTest, AddressWithoutDeviceOrMalformedFailsToOpen) {
    for (std::string port : {"127.000.000.001", "", "127.0.0", "300.1.2.3"}) {
        EXPECT_EQ(openPort(Name(port)), 102) << port;
    }
    std::string unopened = "127.0.0.1";
    unsigned tcpPort = 7;
    EXPECT_EQ(_getPort(Name(unopened), &tcpPort), 108);
    EXPECT_EQ(tcpPort, 7u);
}

// Nothing listens on the reader's port of this namespace's loopback address: the system says so.
TEST_F(UnreachableTest, RefusedConnectionTellsTheSystemsReason) {
    std::string port = "127.0.0.1";
    EXPECT_EQ(openPort(Name(port)), 102);
    char reason[100] = "";
    ASSERT_EQ(dravlink_last_reason(Name(port), reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "Connection refused: 127.0.0.1:2101");
}

} // namespace
