// The library's transports as a Windows host meets them: dravlink.dll under Wine, against readersim on a
// pseudo-terminal that the test's private Wine prefix names COM5, and on TCP at 127.0.0.1, inside the
// network namespace of tools/windows/check-windows.sh. The script passes the ports in the environment:
//   TEMPMON_WINE_COM       the COM name of readersim's terminal (COM5)
//   TEMPMON_WINE_ABSENT    a COM name that leads to no device
//   TEMPMON_WINE_CONTROL   TCP port on 127.0.0.1 of readersim's control line (relayed by socat)
// readersim's own TCP listener is at 127.0.0.1:2101, the library's default port.
#include "dravlink.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr unsigned kShortTimeoutMs = 300;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        throw std::runtime_error(std::string(name) + " is not set: run the tests through check-windows.sh");
    }
    return value;
}

// One line to readersim's control and its reply, over a connection of its own.
std::string control(const std::string& line) {
    const int port = std::atoi(environment("TEMPMON_WINE_CONTROL").c_str());
    const SOCKET link = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (link == INVALID_SOCKET || connect(link, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("readersim's control cannot be reached");
    }
    const std::string text = line + "\n";
    send(link, text.data(), static_cast<int>(text.size()), 0);
    std::string reply;
    char byte = 0;
    while (recv(link, &byte, 1, 0) == 1 && byte != '\n') {
        reply += byte;
    }
    closesocket(link);
    return reply;
}

// The library takes names as char*; each call gets a copy of its own.
class Name {
public:
    explicit Name(std::string text) : text_(text.begin(), text.end()) { text_.push_back('\0'); }
    operator char*() { return text_.data(); }

private:
    std::vector<char> text_;
};

std::string lastReason(const std::string& port) {
    char text[200] = "";
    dravlink_last_reason(Name(port), text, sizeof text);
    return text;
}

class WineTransportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    }

    void TearDown() override {
        control("fault clear");
        while (closePort(Name("ALL")) == 0) {
        }
    }

    int exchange(const std::string& port, std::string command, std::string* answerText = nullptr) {
        char answer[1024] = {};
        int length = sizeof answer;
        const int code =
            request(Name(port), command.data(), static_cast<int>(command.size()), answer, &length);
        if (answerText != nullptr) {
            *answerText = answer;
        }
        return code;
    }
};

TEST_F(WineTransportTest, ComPortExchangesFramesWithTheReaderAtEachRate) {
    const std::string com = environment("TEMPMON_WINE_COM");
    ASSERT_EQ(openPort(Name(com)), 0) << errtxt << " / " << lastReason(com);
    for (unsigned long baud : {9600ul, 230400ul, 115200ul}) {
        ASSERT_EQ(setBaud(Name(com), baud), 0) << errtxt;
        std::string answer;
        EXPECT_EQ(exchange(com, "1001", &answer), 0) << errtxt << " / " << lastReason(com);
        EXPECT_NE(answer.find("RK"), std::string::npos) << answer;
    }
    EXPECT_EQ(clearBuffer(Name(com)), 0) << errtxt;
    EXPECT_EQ(closePort(Name(com)), 0);
}

TEST_F(WineTransportTest, ComNameThatLeadsNowhereIsRefusedWithTheSystemsReason) {
    const std::string absent = environment("TEMPMON_WINE_ABSENT");
    EXPECT_EQ(openPort(Name(absent)), 102);
    const std::string reason = lastReason(absent);
    EXPECT_NE(reason.find(": \\\\.\\" + absent), std::string::npos) << reason;
    EXPECT_GT(reason.find(':'), 0u) << "the system's text comes first: " << reason;
}

TEST_F(WineTransportTest, SilentReaderTimesOutAndLateBytesAreDroppedBeforeTheNextExchange) {
    for (const std::string& port : {environment("TEMPMON_WINE_COM"), std::string("127.0.0.1")}) {
        SCOPED_TRACE(port);
        ASSERT_EQ(openPort(Name(port)), 0) << errtxt << " / " << lastReason(port);
        ASSERT_EQ(setTimeout(Name(port), kShortTimeoutMs), 0);
        control("fault silent");
        const DWORD started = GetTickCount();
        EXPECT_EQ(exchange(port, "1001"), 104);
        EXPECT_GE(GetTickCount() - started, kShortTimeoutMs - 20) << "gave up before the timeout";

        control("fault delay:400");
        EXPECT_EQ(exchange(port, "1001"), 104);
        Sleep(1000); // the late answer arrives meanwhile
        EXPECT_EQ(clearBuffer(Name(port)), 0) << errtxt;
        char byte = 0;
        EXPECT_EQ(readRaw(Name(port), &byte, 1), 104) << "nothing may be left after clearBuffer";

        std::string answer;
        EXPECT_EQ(exchange(port, "1001", &answer), 0) << errtxt;
        EXPECT_NE(answer.find("RK"), std::string::npos) << answer;
        EXPECT_EQ(closePort(Name(port)), 0);
    }
}

// A serial device that hangs up (an unplugged adapter) and a device server that drops the connection are
// a lost link; the next exchange opens the port (connects) again.
TEST_F(WineTransportTest, HangUpIsALostLinkAndTheNextExchangeReopens) {
    for (const std::string& port : {environment("TEMPMON_WINE_COM"), std::string("127.0.0.1")}) {
        SCOPED_TRACE(port);
        ASSERT_EQ(openPort(Name(port)), 0) << errtxt << " / " << lastReason(port);
        ASSERT_EQ(setTimeout(Name(port), kShortTimeoutMs * 3), 0);
        control("fault hangup");
        EXPECT_EQ(exchange(port, "1001"), 101) << errtxt;
        std::string answer;
        EXPECT_EQ(exchange(port, "1001", &answer), 0) << errtxt << " / " << lastReason(port);
        EXPECT_NE(answer.find("RK"), std::string::npos) << answer;
        EXPECT_EQ(closePort(Name(port)), 0);
    }
}

TEST_F(WineTransportTest, NetworkReaderThatIsNotThereIsRefusedWithTheSystemsReason) {
    const std::string nowhere = "127.0.0.2";
    EXPECT_EQ(openPort(Name(nowhere)), 102);
    const std::string reason = lastReason(nowhere);
    EXPECT_EQ(reason, "Connection refused: 127.0.0.2:2101");
}

TEST_F(WineTransportTest, OpenLinksAreListedByTheirNames) {
    const std::string com = environment("TEMPMON_WINE_COM");
    ASSERT_EQ(openPort(Name(com)), 0) << errtxt;
    ASSERT_EQ(openPort(Name("127.0.0.1")), 0) << errtxt;
    char* names[4] = {};
    ASSERT_EQ(_getOpenedDevices(names, 3), 0);
    std::vector<std::string> listed;
    for (char** name = names; *name != nullptr; ++name) {
        listed.emplace_back(*name);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{com, "127.0.0.1"}));
}

} // namespace
