// The multicast device search against devservers inside the test's namespace.
#include "DeviceServerPeer.h"
#include "NetFixture.h"
#include "dravlink.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Searches for simulated devices and checks the caller's buffers together with the library's
// globals deviceList, devs and response. Devices may answer in any order, so tests with two of
// them compare sets of lines. setIp and setMac read the list that the last search left, so they
// have to come after one. Two tests also send search requests from a second address while the
// search runs, to show that such traffic neither adds entries nor prolongs it.
constexpr size_t kEntryLength = 35; // 34 characters of text and the end of the entry
const std::string kFirstEntry = "127.000.001.001\t00.11.22.aa.bb.cc\n";
const std::string kSecondEntry = "127.000.001.002\t00.11.22.aa.bb.cd\n";

class DeviceSearchTest : public NetFixture {
protected:
    // Members outlive TearDown, so these processes end after the thread has left the namespace;
    // the kernel keeps the namespace until its last process is gone.
    std::vector<std::unique_ptr<DeviceServerPeer>> devices_;

    void StartDevices(int count) {
        for (int i = 1; i <= count; ++i) {
            char mac[18];
            // Device 1 gets 0xcb + 1 = 0xcc and device 2 gets 0xcd, as in the two expected
            // entries. The text has 17 characters, which with the terminator fills the array.
            std::snprintf(mac, sizeof mac, "00:11:22:aa:bb:%.2x", static_cast<unsigned char>(0xcb + i));
            devices_.push_back(std::make_unique<DeviceServerPeer>("127.0.1." + std::to_string(i), mac));
        }
    }
};

// Keeps the line feed in each piece so that pieces equal whole entries; text behind the last line
// feed is dropped.
std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.insert(text.substr(start, end - start + 1));
    }
    return lines;
}

TEST_F(DeviceSearchTest, TwoDeviceServersAreListedAndAddressable) {
    StartDevices(2);
    char text[1000];
    // The filler makes stray writes visible: an entry and its terminator take bytes 0 to 34, so
    // byte 35 must still be 'x'.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(_showDeviceList(text), 0) << errtxt;

    ASSERT_NE(devs[0], nullptr);
    ASSERT_NE(devs[1], nullptr);
    EXPECT_EQ(devs[2], nullptr);
    EXPECT_EQ(devs[0], deviceList);
    EXPECT_EQ(devs[1], deviceList + kEntryLength);
    EXPECT_EQ((std::set<std::string>{devs[0], devs[1]}), (std::set<std::string>{kFirstEntry, kSecondEntry}));
    EXPECT_EQ(std::string(text), std::string(devs[0])) << "the caller's text holds the first entry only";
    EXPECT_EQ(text[kEntryLength], 'x') << "and nothing is written behind it";
    EXPECT_EQ(std::string(response), std::string(devs[0]));

    // The second device's address, without leading zeros.
    const std::string second = std::string(devs[1]).substr(0, 15);
    char address[32] = "";
    EXPECT_EQ(setIp(address, 2), 0);
    // Either device may have answered second, so the expected text follows from the entry itself.
    EXPECT_EQ(std::string(address), second == "127.000.001.002" ? "127.0.1.2" : "127.0.1.1");
    // For a number beyond the list, setIp succeeds and merely strips the zeros from the address
    // already in the buffer.
    char beyond[32] = "127.000.009.009";
    EXPECT_EQ(setIp(beyond, 3), 0) << "there is no device 3";
    EXPECT_STREQ(beyond, "127.0.9.9");

    // Right-aligned hardware address of device 2 for fixed-length strings.
    char mac[32];
    std::memset(mac, ' ', sizeof mac);
    EXPECT_EQ(setMac(mac, 2), 0);
    EXPECT_EQ(mac[0], '\0');
    // In the entry, 15 characters of address and a tab come before position 16. The hardware
    // address and its line feed start at byte 5 of the buffer; byte 0 holds a terminator, so the
    // buffer read from its start is an empty string.
    EXPECT_EQ(std::string(mac + 5), std::string(devs[1]).substr(16));
    EXPECT_STREQ(errtxt, "operation succesful");

    char all[1000];
    int count = -1;
    ASSERT_EQ(showDeviceListVB(all, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::strlen(all), 2 * 34u) << "two lines of 34 characters";
    EXPECT_EQ(Lines(all), (std::set<std::string>{kFirstEntry, kSecondEntry}));
}

TEST_F(DeviceSearchTest, NoDeviceServerMeansNoneFoundAfterTheAnswerWindow) {
    // The old text and the -1 below show that a search without result still overwrites both
    // outputs.
    char all[1000] = "stale";
    int count = -1;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(showDeviceListVB(all, &count), 108);
    auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(all, "");
    EXPECT_STREQ(errtxt, "no device found!");
    EXPECT_GE(elapsed, std::chrono::milliseconds(1900)) << "the search waits for late answers";
}

// A search request as another host on the network sends it to the group.
void SendSearchRequestFromOtherHost() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Every 127.x.x.x address is local on loopback, so this one needs no setup and gives the
    // request a sender that is none of the devices.
    inet_pton(AF_INET, "127.0.1.9", &local.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(2362);
    inet_pton(AF_INET, "224.0.5.128", &group.sin_addr);
    const unsigned char request[] = {'D', 'I', 'G', 'I', 0, 1, 0, 6, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    sendto(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&group), sizeof group);
    close(fd);
}

// Another host searching at the same time sends the same request: that is no device either.
TEST_F(DeviceSearchTest, AnotherHostsSearchRequestIsNotListed) {
    StartDevices(1);
    // The other host asks once the device has heard our search: our search is listening by then.
    std::atomic<bool> sent{false};
    // A new thread starts in the network namespace of the thread that creates it, so its sockets
    // reach the same loopback.
    std::thread otherHost([this, &sent] {
        if (devices_[0]->WaitForRecord("search all", 3000)) {
            SendSearchRequestFromOtherHost();
            sent = true;
        }
    });
    char all[1000];
    int count = -1;
    EXPECT_EQ(showDeviceListVB(all, &count), 0);
    // Checked before the join on purpose: afterwards it would also hold for a request sent when
    // the search was already over.
    EXPECT_TRUE(sent) << "the other host's request came during the search";
    otherHost.join();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::string(all), kFirstEntry);
}

// Other hosts searching all the time: the devices answer each of them, yet the search ends after its two
// seconds and lists every device once.
TEST_F(DeviceSearchTest, SearchUnderChatterEndsOnTimeAndListsEachDeviceOnce) {
    StartDevices(2);
    std::atomic<bool> chatting{true};
    std::thread otherHosts([&chatting] {
        // Up to 50 requests 100 ms apart last about five seconds. A search that waited for quiet
        // would exceed the four-second limit below, while one that ends after its two seconds
        // stays well under it.
        for (int i = 0; i < 50 && chatting; ++i) {
            SendSearchRequestFromOtherHost();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    char all[1000];
    int count = -1;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(showDeviceListVB(all, &count), 0);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    chatting = false;
    otherHosts.join();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Lines(all), (std::set<std::string>{kFirstEntry, kSecondEntry}));
    EXPECT_LT(elapsed, std::chrono::milliseconds(4000)) << "the chatter went on for five seconds";
}

// Two of the 30 answers find no room. Which two depends on the order of arrival, so the test
// checks counts and not names. The 28 lines take 952 characters, and the null in devs[28] marks
// the end.
TEST_F(DeviceSearchTest, MoreAnswersThanTheListHoldsStopAtTwentyEight) {
    StartDevices(30);
    char all[1000];
    int count = -1;
    ASSERT_EQ(showDeviceListVB(all, &count), 0);
    EXPECT_EQ(count, 28);
    EXPECT_EQ(std::strlen(all), 28 * 34u);
    EXPECT_NE(devs[27], nullptr);
    EXPECT_EQ(devs[28], nullptr);
}

} // namespace
