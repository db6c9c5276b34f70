// Serial devices named by their path, the console ports the default COM mapping leaves out, and the
// system's reason when a port cannot be opened.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "FakeReader.h"
#include "LinkTestSupport.h"
#include "ReaderCommands.h"

namespace {

// The buffer starts as "untouched", so a call that returns 0 without writing anything shows up in
// the callers' comparisons instead of passing for an empty reason. The name is copied because the
// C interface takes a writable char*.
std::string lastReason(const std::string& port) {
    char text[200] = "untouched";
    std::string name = port;
    EXPECT_EQ(dravlink_last_reason(name.data(), text, sizeof text), 0);
    return text;
}

// Runs one request and hands back the library's code. length goes in as the room in answer, and
// the zeroed buffer keeps the copy into text terminated even when nothing was stored.
int exchange(const std::string& port, std::string* text = nullptr) {
    std::string name = port;
    char answer[64] = {};
    int length = sizeof answer;
    const int code = request(name.data(), const_cast<char*>(cmd::kResetReader), 4, answer, &length);
    if (text != nullptr) {
        *text = answer;
    }
    return code;
}

// A scratch directory removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/dravlink-paths-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~ScratchDir() {
        // The error_code overload keeps remove_all from throwing out of a destructor. Symlinks are
        // removed as links, so the terminals they lead to are untouched.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& relative, const std::string& content) const {
        const std::string full = path + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full) << content;
        return full;
    }
    std::string link(const std::string& relative, const std::string& target) const {
        const std::string full = path + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        symlink(target.c_str(), full.c_str());
        return full;
    }
    std::string path;
};

class PortPathTest : public ::testing::Test {
protected:
    void TearDown() override {
        closeAllLinks();
        unsetenv("DRAVLINK_SYSTEM_ROOT");
    }
};

TEST_F(PortPathTest, DevicePathOrSymlinkOpensThatDeviceAndNamesTheLinkWhole) {
    FakeReader reader;
    ScratchDir scratch;
    const std::string byId = scratch.link("serial/by-id/usb-Maker_Reader_A1B2C3-if00-port0", reader.path());
    for (const std::string& path : {reader.path(), byId}) {
        std::string port = path;
        ASSERT_EQ(openPort(port.data()), 0) << path << ": " << lastReason(path);
        setTimeout(port.data(), kTestTimeoutMs);
        reader.reply(FakeReader::frame("here"));
        std::string text;
        EXPECT_EQ(exchange(path, &text), 0) << path;
        EXPECT_EQ(text, "here");
        char names[256] = "";
        getOpenedDevicesVB(names, sizeof names);
        // Comparing the whole list with one name and its \r also proves that no other link is
        // open.
        EXPECT_EQ(std::string(names), path + "\r") << "stored whole, not cut to five characters";
        EXPECT_EQ(closePort(port.data()), 0) << path;
    }
    // One slash and 99 letters make a path of 100 characters, which openPort refuses with code 100
    // instead of the 102 of a device that cannot be opened.
    std::string tooLong = "/" + std::string(99, 'x');
    EXPECT_EQ(openPort(tooLong.data()), 100);
}

// The default COM mapping counts the serial devices of a machine made up here: ttyS0 and ttyS1 with a
// UART, ttyS2 without. The console is left out, whichever of the two places names it.
TEST_F(PortPathTest, DefaultMappingSkipsTheConsoleAndPortsWithoutUart) {
    FakeReader first;
    FakeReader second;
    // Row one names ttyS0 in proc/consoles, so counting starts at ttyS1 and COM1 reaches second.
    // Row two names ttyS1 in the active file, so COM1 is ttyS0 and reaches first.
    struct Case {
        const char* consoles;
        const char* active;
        FakeReader* com1;
        FakeReader* console;
    } cases[] = {
        {"ttyS0                -W- (EC p a)    4:64\n", "tty0\n", &second, &first},
        {"tty0                 -WU (EC p  )    4:1\n", "tty0 ttyS1\n", &first, &second},
    };
    // An explicit mapping wins over the default one, so settings from the caller's environment
    // have to go first.
    unsetenv("DRAVLINK_COM1");
    unsetenv("DRAVLINK_COM2");
    for (const Case& c : cases) {
        ScratchDir root;
        root.link("dev/ttyS0", first.path());
        root.link("dev/ttyS1", second.path());
        root.link("dev/ttyS2", second.path() + "-none");
        root.file("sys/class/tty/ttyS0/type", "4\n");
        root.file("sys/class/tty/ttyS1/type", "4\n");
        root.file("sys/class/tty/ttyS2/type", "0\n");
        root.file("proc/consoles", c.consoles);
        root.file("sys/class/tty/console/active", c.active);
        setenv("DRAVLINK_SYSTEM_ROOT", root.path.c_str(), 1);

        // Both readers outlive the rows, and row two's console already received row one's request
        // as COM1. Only the difference in frames tells whether this row wrote to it.
        const size_t consoleFrames = c.console->frames().size();
        ASSERT_EQ(openPort(name("COM1")), 0) << lastReason("COM1");
        setTimeout(name("COM1"), kTestTimeoutMs);
        c.com1->reply(FakeReader::frame("not the console"));
        std::string text;
        EXPECT_EQ(exchange("COM1", &text), 0);
        EXPECT_EQ(text, "not the console");
        EXPECT_EQ(c.console->frames().size(), consoleFrames) << "nothing was written to the console";
        EXPECT_EQ(openPort(name("COM2")), 102) << "the console and a port without UART are not counted";
        // The reason ends in the port name, not in a path: no device was found for COM2, rather
        // than a listed one failing to open.
        EXPECT_EQ(lastReason("COM2"), "No such device: COM2");
        // COM1 means the other reader in the next row, so the link must not survive this one.
        closeAllLinks();
    }
}

// Opens port and tells the status and the reason, as "<status> <reason>".
std::string openAndExplain(const std::string& port) {
    std::string name = port;
    const int code = openPort(name.data());
    char reason[200] = "";
    dravlink_last_reason(name.data(), reason, sizeof reason);
    return std::to_string(code) + " " + reason;
}

TEST_F(PortPathTest, FailedOpenTellsTheSystemsReasonWithThePath) {
    ScratchDir scratch;
    const std::string missing = scratch.path + "/ttyUSB9";
    const std::string directory = scratch.path;
    EXPECT_EQ(openAndExplain(missing), "102 No such file or directory: " + missing);
    EXPECT_EQ(openAndExplain(directory), "102 Is a directory: " + directory);
    std::string unopened = scratch.path + "/never-opened";
    EXPECT_EQ(lastReason(unopened), "");
    char text[8];
    // A pointer that cannot be read as a name is answered with 110 instead of a crash.
    EXPECT_EQ(dravlink_last_reason(missingName(), text, sizeof text), 110);

    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as a user outside the terminal's group";
    }
    int master = -1;
    int terminal = -1;
    char path[64] = {};
    ASSERT_EQ(openpty(&master, &terminal, path, nullptr, nullptr), 0);
    const std::string device = path;
    // The terminal belongs to root's group "tty" (mode 620), as a serial port belongs to "dialout".
    EXPECT_EQ(AsNobody([&] { return openAndExplain(device); }), "102 Permission denied: " + device);

    // Another process holds the port exclusively.
    ASSERT_EQ(chmod(device.c_str(), 0666), 0);
    {
        // Mode 0666 rules out a permission error, which leaves TIOCEXCL as the cause. Root may
        // open an exclusive terminal regardless, so the attempt has to come from another user.
        DeviceHolder holder(device, [](int fd) { ioctl(fd, TIOCEXCL); });
        ASSERT_TRUE(holder.Holding());
        EXPECT_EQ(AsNobody([&] { return openAndExplain(device); }), "102 Device or resource busy: " + device);
    }
    close(master);
    close(terminal);
}

} // namespace
