// The exported serial device list and the device a name reaches, on a machine made up of files here.
#include "dravlink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Stands up a machine from empty files and a few sysfs and proc texts below root. Empty regular
// files are enough for the devices, since these tests ask for names and paths and open none of
// them.
class SerialDeviceListTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dravlink-devices-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // ttyUSB0 behind a by-id name, ttyUSB1, ttyS0 as the console, ttyS1 with a UART, ttyS2 without.
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyS0", "ttyS1", "ttyS2"})
            File("dev/" + std::string(name), "");
        Link("dev/serial/by-id/usb-Maker_Adapter_SN42-if00-port0", root + "/dev/ttyUSB0");
        File("sys/class/tty/ttyS0/type", "4\n");
        File("sys/class/tty/ttyS1/type", "4\n");
        File("sys/class/tty/ttyS2/type", "0\n");
        File("proc/consoles", "ttyS0                -W- (EC p a)    4:64\n");
        setenv("DRAVLINK_SYSTEM_ROOT", root.c_str(), 1);
        // A mapping inherited from the environment would take the place of the counted device, as
        // DRAVLINK_COM2 does in the second test.
        for (int n = 1; n <= 4; ++n)
            unsetenv(("DRAVLINK_COM" + std::to_string(n)).c_str());
    }
    void TearDown() override {
        unsetenv("DRAVLINK_SYSTEM_ROOT");
        unsetenv("DRAVLINK_COM2");
        std::filesystem::remove_all(root);
    }
    void File(const std::string& relative, const std::string& content) {
        MakeParent(relative);
        std::ofstream(root + "/" + relative) << content;
    }
    void Link(const std::string& relative, const std::string& target) {
        MakeParent(relative);
        std::filesystem::create_symlink(target, root + "/" + relative);
    }
    void MakeParent(const std::string& relative) {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + relative).parent_path());
    }
    std::string DeviceOf(std::string port, int* status) {
        // Failing cases expect "", so this seed proves that the library clears the text itself.
        char text[256] = "untouched";
        *status = dravlink_serial_device_path(port.data(), text, sizeof text);
        return text;
    }

    std::string root;
};

TEST_F(SerialDeviceListTest, ListsTheDevicesInComOrderEachOnceAndNeverTheConsole) {
    const std::string byId = root + "/dev/serial/by-id/usb-Maker_Adapter_SN42-if00-port0";
    // COM1 is ttyUSB0 under its by-id name, COM2 is ttyUSB1 and COM3 is ttyS1; ttyS0 drops out as
    // the console and ttyS2 for its type 0.
    const std::string list = byId + "\n" + root + "/dev/ttyUSB1\n" + root + "/dev/ttyS1\n";
    char text[1024] = "untouched";
    unsigned count = 0;
    ASSERT_EQ(dravlink_serial_devices(text, sizeof text, &count), 0);
    EXPECT_EQ(std::string(text), list);
    EXPECT_EQ(count, 3u);

    // A list that does not fit is never handed out as the whole one.
    const unsigned cut = static_cast<unsigned>(byId.size() + 2 + 5);
    EXPECT_EQ(dravlink_serial_devices(text, cut, &count), DRAVLINK_OVERFLOW);
    EXPECT_EQ(std::string(text), byId + "\n");
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(dravlink_serial_devices(nullptr, sizeof text, &count), DRAVLINK_NULL_POINTER);
    EXPECT_EQ(dravlink_serial_devices(text, 0, nullptr), DRAVLINK_NULL_POINTER);
}

TEST_F(SerialDeviceListTest, AComNameReachesItsMappedOrListedDeviceAndOtherNamesAreRefused) {
    // The mapping replaces only COM2; COM3 keeps its place in the count and stays ttyS1. Neither
    // this path nor /dev/ttyACM5 exists below root, and both are handed back as given.
    setenv("DRAVLINK_COM2", "/dev/pts/77", 1);
    const struct {
        const char* port;
        int status;
        std::string device;
    } cases[] = {
        {"COM1", 0, root + "/dev/serial/by-id/usb-Maker_Adapter_SN42-if00-port0"},
        {"com3", 0, root + "/dev/ttyS1"},
        {"COM2", 0, "/dev/pts/77"},
        {"/dev/ttyACM5", 0, "/dev/ttyACM5"},
        {"COM4", DRAVLINK_NO_DEVICE, ""},
        {"COM0", DRAVLINK_INVALID_NAME, ""},
        {"USB", DRAVLINK_INVALID_NAME, ""},
        {"192.168.1.10", DRAVLINK_INVALID_NAME, ""},
    };
    for (const auto& c : cases) {
        int status = -100;
        EXPECT_EQ(DeviceOf(c.port, &status), c.device) << c.port;
        EXPECT_EQ(status, c.status) << c.port;
    }
    char tiny[4] = "abc";
    // The path needs 11 characters and a terminator, 12 in all, against 4. A single path is
    // emptied on overflow, unlike the list, which keeps its whole entries.
    EXPECT_EQ(dravlink_serial_device_path(const_cast<char*>("COM2"), tiny, sizeof tiny), DRAVLINK_OVERFLOW);
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(dravlink_serial_device_path(nullptr, tiny, sizeof tiny), DRAVLINK_NULL_POINTER);
}

} // namespace
