// Device server configuration: address messages over UDP and command lines over TCP, against a
// devserver inside the test's namespace.
#include "DeviceServerPeer.h"
#include "NetFixture.h"
#include "SimProcess.h"
#include "dravlink.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs the library's configuration calls against a simulated device and compares the return code,
// errtxt and the device's own record of what reached it. Since most records are compared whole and
// in order, an extra, missing or misplaced message fails the test. The DHCP password reaches the
// library through an environment variable, which TearDown clears. Devices are locals of the test
// bodies, so they are gone before the fixture takes the namespace down.
const char* const kMac = "00:11:22:aa:bb:cc";
// The device's record writes hardware addresses with dots, while its command line takes colons;
// expected lines are built from this form.
const std::string kMacText = "00.11.22.aa.bb.cc";
// The same hardware address in the caller's form: six decimal numbers 4 characters apart.
const char* const kMacArgument = "000.017.034.170.187.204";
// Exactly four characters, the length that the malformed-argument test below expects the library
// to insist on.
const char* const kPassword = "k7Qz";

class DeviceConfigTest : public NetFixture {
protected:
    // The variable belongs to the whole process and would carry over into the next test; the check
    // for a missing password needs it unset. The base call still has to follow, as it closes the
    // links and gives up the namespace.
    void TearDown() override {
        unsetenv("DRAVLINK_DEVICE_PASSWORD");
        NetFixture::TearDown();
    }

    // Taking the strings by value turns literals into writable copies that live as long as the
    // call.
    static int SetDeviceIp(std::string address, std::string hardware, std::string gateway, std::string mask) {
        return setDeviceIP(Name(address), Name(hardware), Name(gateway), Name(mask));
    }
};

TEST_F(DeviceConfigTest, FixedAddressIsSetAndTheDeviceComesBackWithIt) {
    DeviceServerPeer device("127.0.1.1", kMac, {"--restart-ms", "100"});
    EXPECT_EQ(SetDeviceIp("127.000.002.005", kMacArgument, "127.000.000.001", "255.000.000.000"), 0);
    EXPECT_STREQ(errtxt, "operation succesful");
    EXPECT_EQ(device.Received(),
              (std::vector<std::string>{"fixed 127.0.2.5 255.0.0.0 127.0.0.1 " + kMacText,
                                        "restart " + kMacText, "up 127.0.2.5", "search " + kMacText}));
}

// A configuration datagram to the group, as another configuration tool would send it.
void SendToGroup(std::vector<unsigned char> message) {
    // Nothing is checked here; a message that could not be sent shows up as a WaitForRecord that
    // times out in the caller.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(2362);
    inet_pton(AF_INET, "224.0.5.128", &group.sin_addr);
    sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof group);
    close(fd);
}

// The simulator must not spin (nor flood its record) when its new address cannot be served here.
TEST_F(DeviceConfigTest, DeviceThatCannotTakeItsNewAddressStaysDownQuietly) {
    DeviceServerPeer device("127.0.1.1", kMac, {"--restart-ms", "0"});
    const std::vector<unsigned char> mac = {0x00, 0x11, 0x22, 0xaa, 0xbb, 0xcc};
    // After the eight header bytes come address, mask and gateway (12 bytes), the hardware address
    // (6) and a closing byte, which makes the 19 given in the header. The restart message below
    // has no addresses, hence 6 + 1 = 7.
    std::vector<unsigned char> fixed = {'D', 'I', 'G', 'I', 0, 3, 0, 19, 10, 0,
                                        0,   5,   255, 0,   0, 0, 0, 0,  0,  0};
    fixed.insert(fixed.end(), mac.begin(), mac.end());
    fixed.push_back(0);
    std::vector<unsigned char> restart = {'D', 'I', 'G', 'I', 0, 5, 0, 7};
    restart.insert(restart.end(), mac.begin(), mac.end());
    restart.push_back(0);
    SendToGroup(fixed);
    ASSERT_TRUE(device.WaitForRecord("fixed 10.0.0.5 255.0.0.0 0.0.0.0 " + kMacText));
    SendToGroup(restart);
    ASSERT_TRUE(device.WaitForRecord("bind-failed 10.0.0.5"));
    // A device that spun would record failure after failure before it read the mark, or never read it.
    SendToGroup({'M', 'A', 'R', 'K'});
    ASSERT_TRUE(device.WaitForRecord("mark"));
    const std::vector<std::string> record = device.Received();
    // The record is read after the mark was seen, so failures logged ahead of the mark are counted
    // too.
    EXPECT_EQ(std::count(record.begin(), record.end(), "bind-failed 10.0.0.5"), 1);
}

// A message nobody answers: a hardware address no device has, or a DHCP switch with the wrong password.
TEST_F(DeviceConfigTest, UnansweredConfigurationIsReportedAsAddressNotSet) {
    // The last number of the first call's hardware address is 205 (0xcd) where this device has 204
    // (0xcc). The device leaves that message out of its record, which in the end holds the DHCP
    // attempt alone.
    DeviceServerPeer device("127.0.1.1", kMac, {"--password", kPassword});
    // A wrong password of the right length: it passes the library's own check and gets as far as
    // the device.
    setenv("DRAVLINK_DEVICE_PASSWORD", "nope", 1);
    EXPECT_EQ(SetDeviceIp("127.000.002.005", "000.017.034.170.187.205", "127.000.000.001", "255.000.000.000"),
              112);
    EXPECT_EQ(SetDeviceIp("DHCP", kMacArgument, "", ""), 112);
    EXPECT_STREQ(errtxt, "IP not correctly set");
    EXPECT_EQ(device.Received(), (std::vector<std::string>{"dhcp " + kMacText + " password wrong"}));
}

// A refusal gives 113, distinct from the 112 for no answer at all, and the record ends with the
// refused message because no restart follows it.
TEST_F(DeviceConfigTest, RefusedFixedAddressIsADeviceErrorWithoutRestart) {
    DeviceServerPeer device("127.0.1.1", kMac, {"--fail-config"});
    EXPECT_EQ(SetDeviceIp("127.000.002.005", kMacArgument, "127.000.000.001", "255.000.000.000"), 113);
    EXPECT_EQ(device.Received(),
              (std::vector<std::string>{"fixed 127.0.2.5 255.0.0.0 127.0.0.1 " + kMacText}));
}

TEST_F(DeviceConfigTest, LowerCaseDhcpSwitchesWithTheConfiguredPassword) {
    DeviceServerPeer device("127.0.1.1", kMac,
                            {"--restart-ms", "100", "--password", kPassword, "--dhcp-address", "127.0.3.3"});
    setenv("DRAVLINK_DEVICE_PASSWORD", kPassword, 1);
    EXPECT_EQ(SetDeviceIp("dhcp", kMacArgument, "", ""), 0);
    EXPECT_STREQ(errtxt, "operation succesful");
    EXPECT_EQ(device.Received(),
              (std::vector<std::string>{"dhcp " + kMacText + " password ok", "restart " + kMacText,
                                        "up 127.0.3.3", "search " + kMacText}));
}

TEST_F(DeviceConfigTest, NothingIsSentWithoutPasswordOrForMalformedArguments) {
    DeviceServerPeer device("127.0.1.1", kMac);
    EXPECT_EQ(SetDeviceIp("DHCP", kMacArgument, "", ""), 107) << "no password configured";
    setenv("DRAVLINK_DEVICE_PASSWORD", "toolong", 1);
    EXPECT_EQ(SetDeviceIp("DHCP", kMacArgument, "", ""), 107) << "the device takes four characters";
    struct Case {
        const char* address;
        const char* hardware;
    };
    // In turn: hardware numbers without padding, too few of them, an address without padding, and
    // 256, which is one more than a byte holds. These give 112, while the password cases above
    // give 107.
    for (Case bad : {Case{"127.000.002.005", "0.17.34.170.187.204"}, Case{"127.000.002.005", "000.017.034"},
                     Case{"127.0.2.5", kMacArgument}, Case{"127.000.002.256", kMacArgument}}) {
        EXPECT_EQ(SetDeviceIp(bad.address, bad.hardware, "127.000.000.001", "255.000.000.000"), 112)
            << bad.address << " " << bad.hardware;
    }
    EXPECT_TRUE(device.Received().empty());
}

// A single "connect" in the record shows that the three lines share one connection, in this order.
TEST_F(DeviceConfigTest, SendTimeSetsPackingInThreeCommandLines) {
    DeviceServerPeer device("127.0.1.1", kMac);
    std::string sendTime = "100";
    std::string address = "127.000.001.001";
    EXPECT_EQ(_set_tcpipTimeout(Name(sendTime), Name(address)), 0) << errtxt;
    EXPECT_EQ(device.Received(), (std::vector<std::string>{"connect", "cmd set tcpserial buffered=on",
                                                           "cmd set tcpserial sendcount=1002",
                                                           "cmd set tcpserial sendtime=100"}));
}

TEST_F(DeviceConfigTest, SendTimeOtherThanDigitsIsRefusedAndNothingSent) {
    DeviceServerPeer device("127.0.1.1", kMac);
    std::string address = "127.0.1.1";
    // The first value holds a line feed: passed on as it is, the text behind it would reach the
    // device as a command line of its own. Empty text and a sign are refused like any other
    // non-digit input.
    for (std::string sendTime : {"100\nset network ip=127.0.9.9", "100\r", "", "10 0", "-5"}) {
        EXPECT_EQ(_set_tcpipTimeout(Name(sendTime), Name(address)), 107) << sendTime;
    }
    EXPECT_EQ(_set_tcpipTimeout(nullptr, Name(address)), 107);
    EXPECT_TRUE(device.Received().empty());
}

// A client that never ends its command line is dropped, not buffered without limit.
TEST_F(DeviceConfigTest, CommandLineWithoutEndDropsTheConnection) {
    DeviceServerPeer device("127.0.1.1", kMac);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(23);
    inet_pton(AF_INET, "127.0.1.1", &address.sin_addr);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string chunk(4096, 'x');
    bool dropped = false;
    for (int i = 0; i < 4096 && !dropped; ++i) { // 16 MB at most
        // MSG_NOSIGNAL makes a send on a dropped connection return -1; without it SIGPIPE would
        // end the test program. Sends can still succeed for a while after the device has closed,
        // so the loop goes on until one fails.
        dropped = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0;
    }
    EXPECT_TRUE(dropped) << "the device server kept reading";
    close(fd);
    EXPECT_TRUE(device.WaitForRecord("line too long, dropped"));
}

// No device is started, so nothing listens on the command port.
TEST_F(DeviceConfigTest, UnreachableCommandPortIsReported) {
    std::string sendTime = "100";
    std::string address = "127.0.1.1";
    EXPECT_EQ(_set_tcpipTimeout(Name(sendTime), Name(address)), 103);
}

// The link itself goes to the reader on port 2101, while the rate takes a separate connection to
// the command port at the same address. The first setBaud fails for want of a listener there but
// leaves the link open, so the same call works once the device is up.
TEST_F(DeviceConfigTest, SerialRateOfANetworkLinkGoesToTheDeviceServer) {
    SimProcess reader({"--tcp", "2101"});
    std::string port = "127.000.000.001";
    ASSERT_EQ(openPort(Name(port)), 0);
    EXPECT_EQ(setBaud(Name(port), 230400), 103) << "no command port yet";
    DeviceServerPeer device("127.0.0.1", kMac);
    EXPECT_EQ(setBaud(Name(port), 230400), 0) << errtxt;
    EXPECT_EQ(device.Received(), (std::vector<std::string>{"connect", "cmd set serial baudrate=230400"}));
}

} // namespace
