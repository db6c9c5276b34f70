// The table of open links: names, slots, closing, listing, and the checks of the settings functions.
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FakeReader.h"
#include "LinkTestSupport.h"

namespace {

// Open links live in the library's table, outside the fixture, and would carry over into the next
// test. TearDown runs before the readers member is destroyed, so the cleanup happens while the
// pseudo-terminals still exist.
class LinkTableTest : public ::testing::Test {
protected:
    void TearDown() override { closeAllLinks(); }

    // Readers mapped to COM1..COMn.
    void addReaders(int count) {
        // Port numbers start at 1 and the vector at 0, so readers[0] serves COM1.
        for (int n = 1; n <= count; ++n) {
            readers.push_back(std::make_unique<FakeReader>());
            readers.back()->mapToCom(n);
        }
    }

    std::string openedList(unsigned capacity = 64) {
        // One extra character lies behind the stated capacity and must still be '#' after the
        // call. The terminator set at the start makes an untouched buffer read as an empty list.
        std::vector<char> text(capacity + 1, '#');
        text[0] = '\0';
        getOpenedDevicesVB(text.data(), capacity);
        EXPECT_EQ(text[capacity], '#') << "written past the capacity";
        return text.data();
    }

    std::vector<std::unique_ptr<FakeReader>> readers;
};

TEST_F(LinkTableTest, NamesAreMatchedWithoutCaseAndOpenOnce) {
    addReaders(1);
    EXPECT_EQ(openPort(name("com1")), 0);
    EXPECT_EQ(setTimeout(name("COM1"), kTestTimeoutMs), 0);
    EXPECT_EQ(openPort(name("Com1")), 102);
    EXPECT_STREQ(errtxt, "invalid port name or port already open");
    EXPECT_EQ(closePort(name("COM1")), 0);
    // 101 is the answer when no link is open at all; an unknown name while others are open gives
    // -2, as a later test shows.
    EXPECT_EQ(closePort(name("COM1")), 101);
}

// Names longer than their stored form: the host addresses the link by the name it opened; a name whose
// stored form is taken is refused rather than hiding the open link.
TEST_F(LinkTableTest, LongNamesReachTheirLinkAndCollidingNamesAreRefused) {
    readers.push_back(std::make_unique<FakeReader>());
    readers.back()->mapToCom(100);
    ASSERT_EQ(openPort(name("COM100")), 0);
    EXPECT_EQ(setTimeout(name("COM100"), kTestTimeoutMs), 0);
    EXPECT_EQ(openedList(), "COM10\r");
    // COM100 and COM101 both shorten to COM10, so the second is refused, and so is com10, which
    // equals the stored form apart from case.
    EXPECT_EQ(openPort(name("COM101")), 102);
    EXPECT_EQ(openPort(name("com10")), 102);
    EXPECT_EQ(closePort(name("COM100")), 0);
    EXPECT_EQ(openedList(), "");

    // More cycles than the table's 100 slots, so a close that kept its slot occupied would make a
    // later open fail.
    for (int cycle = 0; cycle < 150; ++cycle) {
        ASSERT_EQ(openPort(name("USB12")), 0) << "cycle " << cycle;
        ASSERT_EQ(closePort(name("USB12")), 0) << "cycle " << cycle;
    }
}

TEST_F(LinkTableTest, NamesThatCannotBeOpened) {
    struct Case {
        const char* port;
        int code;
    } cases[] = {{"XYZ", 100}, {"RS485", 102}, {"COM77", 102}, {"COMX", 102}, {"", 102}};
    // Removes a mapping that the environment may already hold, so that COM77 leads to no device.
    unsetenv("DRAVLINK_COM77");
    for (const Case& c : cases) {
        EXPECT_EQ(openPort(name(c.port)), c.code) << c.port;
    }
    EXPECT_EQ(openPort(missingName()), 100);
    EXPECT_EQ(openedList(), "") << "a failed open leaves no link";
}

TEST_F(LinkTableTest, ClosingMovesTheLastLinkIntoTheFreedSlot) {
    addReaders(3);
    for (const char* port : {"COM1", "COM2", "COM3"}) {
        ASSERT_EQ(openPort(name(port)), 0);
    }
    EXPECT_EQ(openedList(), "COM1 COM2 COM3\r");
    EXPECT_EQ(closePort(name("COM1")), 0);
    char* names[4] = {};
    // The array has one entry more than the count passed, as room for the null pointer that ends
    // the list.
    ASSERT_EQ(_getOpenedDevices(names, 3), 0);
    // COM3 was last and now fills slot 0, while COM2 keeps slot 1. Code that remembers slot
    // numbers cannot rely on them across a close.
    EXPECT_STREQ(names[0], "COM3");
    EXPECT_STREQ(names[1], "COM2");
    EXPECT_EQ(names[2], nullptr);
    EXPECT_EQ(devs[0], names[0]);
    EXPECT_EQ(closePort(name("COM9")), -2);
}

TEST_F(LinkTableTest, AllClosesOneLinkPerCall) {
    addReaders(3);
    for (const char* port : {"COM1", "COM2", "COM3"}) {
        ASSERT_EQ(openPort(name(port)), 0);
    }
    EXPECT_EQ(closePort(name("ALL")), 0);
    // The link in the last slot goes first, so three links take three calls and the fourth finds
    // an empty table.
    EXPECT_EQ(openedList(), "COM1 COM2\r");
    EXPECT_EQ(closePort(name("ALL")), 0);
    EXPECT_EQ(closePort(name("ALL")), 0);
    EXPECT_EQ(closePort(name("ALL")), 101);
    EXPECT_EQ(closePort(missingName()), 101);
    // The entries start out non-null, so the null check below proves that the failing call cleared
    // the first one.
    char* names[2] = {name("x"), name("y")};
    EXPECT_EQ(_getOpenedDevices(names, 1), 108);
    EXPECT_STREQ(errtxt, "no device found!");
    EXPECT_EQ(names[0], nullptr);
}

TEST_F(LinkTableTest, OpenedDevicesTextNeverPassesTheCapacity) {
    addReaders(4);
    ASSERT_EQ(openPort(name("COM1")), 0);
    ASSERT_EQ(openPort(name("COM4")), 0);
    EXPECT_EQ(openedList(), "COM1 COM4\r");
    // Names are listed whole or left out. "COM1 COM4\r" has 10 characters and needs 11 with its
    // terminator, so a capacity of 10 yields just COM1; "COM1\r" needs 6, so 5 yields nothing.
    EXPECT_EQ(openedList(8), "COM1\r");
    EXPECT_EQ(openedList(5), "");
    EXPECT_EQ(openedList(10), "COM1\r");
    EXPECT_EQ(openedList(11), "COM1 COM4\r");
}

TEST_F(LinkTableTest, FullTableRefusesAnotherLinkAndLeaksNothing) {
    // Four characters and the terminator: US00 to US99 give exactly 100 different names, and they
    // open without a reader.
    char port[5];
    for (int i = 0; i < 100; ++i) {
        std::snprintf(port, sizeof port, "US%02d", i);
        ASSERT_EQ(openPort(port), 0) << port;
    }
    EXPECT_EQ(openPort(name("USB!")), 102);
    EXPECT_EQ(closePort(name("US42")), 0);
    // The same name was refused a moment ago, so the full table was the reason and not the name.
    EXPECT_EQ(openPort(name("USB!")), 0);
    char* names[101];
    EXPECT_EQ(_getOpenedDevices(names, 100), 0);
    // US99 moved from slot 99 into the freed slot 42, which left slot 99 for the new link.
    EXPECT_STREQ(names[42], "US99");
    EXPECT_STREQ(names[99], "USB!");
    EXPECT_EQ(names[100], nullptr);
}

TEST_F(LinkTableTest, PortHeldElsewhereCannotBeOpened) {
    addReaders(1);
    const int holder = open(readers[0]->path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    // A flock lock belongs to the open file description, so it also conflicts with another open
    // made by this same process. Closing the holder releases it, and the next open of COM1
    // succeeds.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(openPort(name("COM1")), 102);
    close(holder);

    // Both names now lead to one device. The names differ, so the refusal has to come from the
    // device being in use.
    setenv("DRAVLINK_COM2", readers[0]->path().c_str(), 1);
    EXPECT_EQ(openPort(name("COM1")), 0);
    EXPECT_EQ(openPort(name("COM2")), 102) << "the same device under a second name";
    EXPECT_EQ(openedList(), "COM1\r");
}

TEST_F(LinkTableTest, SettingsFunctionsCheckTheNameFirst) {
    addReaders(1);
    ASSERT_EQ(openPort(name("COM1")), 0);
    ASSERT_EQ(openPort(name("USB1")), 0);
    unsigned ms = 0;
    unsigned long baud = 0;
    // Starts with a value other than 0, so the final check shows that getProtocol wrote its
    // result.
    char protocol = 'x';
    unsigned tcp = 0;
    struct Case {
        const char* what;
        int code;
        int expected;
    } cases[] = {
        {"getBaud default", getBaud(name("COM1"), &baud), 0},
        {"getTimeout default", getTimeout(name("com1"), &ms), 0},
        {"setTimeout not open", setTimeout(name("COM2"), 5), 108},
        {"setTimeout no name", setTimeout(missingName(), 5), 110},
        {"setFirstTimeout not open", setFirstTimeout(name("COM2"), 5), 100},
        {"setFirstTimeout usb", setFirstTimeout(name("USB1"), 5), 103},
        {"getBaud usb", getBaud(name("USB1"), &baud), 103},
        {"setBaud not open", setBaud(name("COM2"), 9600), 108},
        {"setBaud no name", setBaud(missingName(), 9600), 110},
        {"setProtocol 65", setProtocol(name("COM1"), 65), 109},
        {"setProtocol 0", setProtocol(name("COM1"), 0), 0},
        {"getProtocol", getProtocol(name("COM1"), &protocol), 0},
        {"getProtocol not open", getProtocol(name("COM2"), &protocol), 108},
        {"getPort not open", _getPort(name("COM2"), &tcp), 108},
        {"setTcpPort no name", setTcpPort(missingName(), 1), 107},
        {"setUdpPort not open", setUdpPort(name("COM2"), 1), -2},
        {"request no name", request(missingName(), name("1"), 1, name("x"), nullptr), 102},
        {"request not open", request(name("COM2"), name("1"), 1, name("x"), nullptr), -2},
        {"readResponse not open", readResponse(name("COM2"), nullptr, nullptr), 100},
        {"clearBuffer not open", clearBuffer(name("COM2")), 100},
        {"readRaw no name", readRaw(missingName(), name("x"), 1), 110},
        {"readRaw not open", readRaw(name("COM2"), name("x"), 1), -2},
        {"writeCommand not open", writeCommand(name("COM2"), name("1"), 1), -2},
        {"setPort", setPort(3), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, c.expected) << c.what;
    }
    EXPECT_EQ(baud, 9600u);
    // Still the default, because the setTimeout calls above were refused.
    EXPECT_EQ(ms, 2000u);
    EXPECT_EQ(protocol, 0);
}

// Uses no fixture and opens no link: the section has to exist from loading alone.
TEST(SharedSectionTest, LoadingTheLibraryMapsTheNamedSection) {
    struct stat section {};
    ASSERT_EQ(stat("/dev/shm/dllmemfilemap", &section), 0);
    EXPECT_EQ(section.st_size, 4096);
    // The mask picks the group and other permission bits: 0600 leaves 0, while 0640 would leave
    // 0040 and fail.
    EXPECT_EQ(section.st_mode & 0077, 0u) << "shared with the owner's processes only";
    std::ifstream maps("/proc/self/maps");
    const std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    // The file alone could be left from another process; its path in this process's map list shows
    // that it is mapped here.
    EXPECT_NE(all.find("/dev/shm/dllmemfilemap"), std::string::npos);
}

} // namespace
