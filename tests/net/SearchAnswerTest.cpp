// The search's datagram-to-entry step on its own: no socket, no namespace, no root.
#include "TCPIP.h"
#include "dravlink.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Feeds hand-made datagrams to addSearchAnswer and checks the entry in deviceList, the pointer in
// devs and the returned count. That count goes back in as the index for the next entry. Both
// arrays are globals shared by the tests, so SetUp resets them, filling the list with 'x' to make
// stray writes visible. setIp and setMac then read the same globals back.
constexpr unsigned char kRequest[] = {'D',  'I',  'G',  'I',  0x00, 0x01, 0x00,
                                      0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr size_t kHardwareAt = 10;
// An entry: the address (15), a tab, the hardware address (17), a line feed and its terminator.
constexpr int kDeviceEntrySize = 35;
// The division drops the remainder: a list of 1000 bytes, for instance, holds 28 entries and
// leaves 20 bytes over.
constexpr int kMaxListedDevices = static_cast<int>(sizeof deviceList) / kDeviceEntrySize;

sockaddr_in Sender(const char* address) {
    sockaddr_in sender{};
    sender.sin_family = AF_INET;
    inet_pton(AF_INET, address, &sender.sin_addr);
    return sender;
}

// A device's answer: a header, then the hardware address from byte 10.
std::vector<unsigned char> Answer(unsigned char last) {
    // The 0x0a in the header counts the ten bytes after the first eight: two zeros, the six of the
    // hardware address and two more, 18 in all.
    return {'D',  'I',  'G',  'I',  0x00, 0x02, 0x00, 0x0a, 0x00,
            0x00, 0x00, 0x40, 0x9d, 0x12, 0x34, last, 0x02, 0x00};
}

class SearchAnswerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(deviceList, 'x', sizeof deviceList);
        std::memset(devs, 0, sizeof devs);
    }

    // Returns the new number of devices, or the number passed in when the datagram adds nothing.
    int Add(const std::vector<unsigned char>& datagram, const char* from, int devices) {
        return link_.addSearchAnswer(datagram.data(), static_cast<long>(datagram.size()), Sender(from),
                                     devices, devs);
    }

    TCPIP link_;
};

TEST_F(SearchAnswerTest, AnAnswerBecomesTheNextEntryAndReadsBack) {
    ASSERT_EQ(Add(Answer(0xab), "127.0.0.5", 0), 1);
    EXPECT_STREQ(devs[0], "127.000.000.005\t00.40.9d.12.34.ab\n");
    EXPECT_EQ(devs[0], deviceList);
    EXPECT_EQ(devs[1], nullptr);
    sockaddr_in next{};
    // udpAddress now holds the sender of the answer just added; copying it out avoids any
    // assumption about its type or alignment.
    std::memcpy(&next, link_.udpAddress, sizeof next);
    EXPECT_EQ(next.sin_addr.s_addr, Sender("127.0.0.5").sin_addr.s_addr) << "the device answers next";
    // With one device already listed, the entry goes 35 bytes further on and its pointer into
    // devs[1].
    ASSERT_EQ(Add(Answer(0xac), "127.0.10.200", 1), 2);
    EXPECT_STREQ(devs[1], "127.000.010.200\t00.40.9d.12.34.ac\n");
    EXPECT_EQ(devs[1], deviceList + kDeviceEntrySize);

    char address[32] = "";
    EXPECT_EQ(setIp(address, 2), 0);
    EXPECT_STREQ(address, "127.0.10.200");
    char mac[32] = "";
    EXPECT_EQ(setMac(mac, 1), 0);
    EXPECT_STREQ(mac + 5, "00.40.9d.12.34.ab\n");
}

TEST_F(SearchAnswerTest, RequestsShortAnswersAndAFullListAddNothing) {
    const std::vector<unsigned char> request(std::begin(kRequest), std::end(kRequest));
    std::vector<unsigned char> shortAnswer = Answer(0xab);
    // Leaves 15 bytes, so the hardware address lacks its last one.
    shortAnswer.resize(kHardwareAt + 5);
    EXPECT_EQ(Add(request, "127.0.0.5", 0), 0);
    // The count starts at 3 to show that a rejected datagram gives back the number it was handed,
    // and not zero.
    EXPECT_EQ(Add(shortAnswer, "127.0.0.5", 3), 3);
    EXPECT_EQ(deviceList[0], 'x');

    int devices = 0;
    // Three rounds more than the list holds. The hardware address differs each time, so the
    // surplus answers are turned away for lack of room and not as repeats.
    for (int i = 0; i < kMaxListedDevices + 3; ++i) {
        devices = Add(Answer(static_cast<unsigned char>(i)), "127.0.0.9", devices);
    }
    EXPECT_EQ(devices, kMaxListedDevices);
    EXPECT_EQ(devs[kMaxListedDevices], nullptr);
    // The bytes left over behind the last full entry must still be filler, which also shows that
    // the entry's terminator lies within its own 35 bytes.
    EXPECT_EQ(std::string(deviceList + kMaxListedDevices * kDeviceEntrySize,
                          sizeof deviceList - kMaxListedDevices * kDeviceEntrySize),
              std::string(sizeof deviceList - kMaxListedDevices * kDeviceEntrySize, 'x'))
        << "nothing behind the last entry";
}

} // namespace
