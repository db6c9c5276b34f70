// The serial transport on a pseudo-terminal: line settings, rate changes and a reader that hangs up.
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "FakeReader.h"
#include "LinkTestSupport.h"
#include "ReaderCommands.h"

namespace {

using std::chrono::milliseconds;

// Reads the settings through a second descriptor, which works because they belong to the terminal
// and not to the descriptor that set them. O_NOCTTY keeps the terminal from becoming the test's
// controlling one.
termios settingsOf(const std::string& path) {
    termios settings{};
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    tcgetattr(fd, &settings);
    close(fd);
    return settings;
}

// Whether a process of another, unprivileged user can open path.
bool otherUserCanOpen(const std::string& path) {
    return AsNobody([&] { return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK) >= 0 ? "yes" : "no"; }) ==
           "yes";
}

// Counts user and system time of all threads of this process, so it hardly grows while calls
// merely wait.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

class SerialTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        reader.mapToCom(2);
        ASSERT_EQ(openPort(name("COM2")), 0);
        ASSERT_EQ(setTimeout(name("COM2"), kTestTimeoutMs), 0);
    }
    void TearDown() override { closeAllLinks(); }

    int exchange() {
        char answer[64];
        int length = sizeof answer;
        return request(name("COM2"), name(cmd::kResetReader), 4, answer, &length);
    }

    // As a member it outlives TearDown, so the link is closed before the terminal goes away.
    FakeReader reader;
};

TEST_F(SerialTransportTest, PortBecomesARawEightBitLine) {
    const termios line = settingsOf(reader.path());
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
    // These input and line flags would alter or delay binary data: ICRNL turns 0x0D into 0x0A,
    // IXON swallows 0x11 and 0x13, and ICANON holds bytes back until a line ends.
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B9600));
}

TEST_F(SerialTransportTest, SetBaudReopensAtTheNewRate) {
    EXPECT_EQ(setBaud(name("com2"), 230400), 0);
    unsigned long baud = 0;
    EXPECT_EQ(getBaud(name("COM2"), &baud), 0);
    EXPECT_EQ(baud, 230400u);
    const termios line = settingsOf(reader.path());
    EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B230400));
    EXPECT_EQ(setBaud(name("COM2"), 250000), 0) << "a rate without a speed constant";
    reader.reply(FakeReader::frame("OK"));
    EXPECT_EQ(exchange(), 0);

    // Changing the rate looks the device up again, so taking away the mapping makes the reopening
    // fail.
    unsetenv("DRAVLINK_COM2");
    EXPECT_EQ(setBaud(name("COM2"), 9600), 1) << "the port cannot be opened again";
    EXPECT_STREQ(errtxt, "Unknown error");
}

TEST_F(SerialTransportTest, HangUpInTheMiddleOfAnAnswerFailsWithoutSpinning) {
    // The delay is 150 / 5 = 30 ms, well inside the 150 ms wait for the next byte, so the failure
    // comes from the hang-up and not from a timeout.
    reader.replyThenHangUp(bytes({0x02, 0x31, 0x32}), milliseconds(kTestTimeoutMs / 5));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange(), 101) << "a lost line, not a frame without checksum";
    EXPECT_STREQ(errtxt, "port error");
    EXPECT_LE(std::chrono::steady_clock::now() - start, milliseconds(kTestTimeoutMs * 3));

    const double cpuBefore = cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    // Twenty full timeouts would take 20 * 150 = 3000 ms. The limits of 450 ms and 0.1 s of CPU
    // time hold only if the calls return at once, neither waiting nor polling in a loop.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(exchange(), 107) << "the vanished device cannot be cleared";
    }
    char byte = 0;
    EXPECT_NE(readRaw(name("COM2"), &byte, 1), 0);
    EXPECT_LT(cpuSeconds() - cpuBefore, 0.1);
    EXPECT_LT(std::chrono::steady_clock::now() - wallBefore, milliseconds(kTestTimeoutMs * 3));
    EXPECT_EQ(closePort(name("COM2")), 0);
}

TEST_F(SerialTransportTest, HangUpBeforeTheFirstByteIsReportedAsFailure) {
    reader.replyThenHangUp("");
    char byte = 0;
    ASSERT_EQ(writeCommand(name("COM2"), name(cmd::kResetReader), 4), 0);
    // Without this wait readRaw could run before the hang-up and test a different case.
    ASSERT_TRUE(reader.waitScriptDone());
    EXPECT_EQ(readRaw(name("COM2"), &byte, 1), 101);
    EXPECT_STREQ(errtxt, "port error");
}

// As an unplugged adapter that is plugged in again: the link name leads through a symlink.
TEST(SerialReplugTest, LinkWorksAgainWhenItsDeviceReturns) {
    const std::string link = "/tmp/dravlink-replug-" + std::to_string(getpid());
    auto first = std::make_unique<FakeReader>();
    ASSERT_EQ(symlink(first->path().c_str(), link.c_str()), 0);
    setenv("DRAVLINK_COM5", link.c_str(), 1);
    ASSERT_EQ(openPort(name("COM5")), 0);
    setTimeout(name("COM5"), kTestTimeoutMs);
    first->hangUp();
    first.reset();
    char answer[16];
    int length = sizeof answer;
    EXPECT_NE(request(name("COM5"), name(cmd::kResetReader), 4, answer, &length), 0);

    FakeReader second;
    // symlink does not replace an existing name, so the old link goes first. No openPort follows:
    // the next request must find the new device through the name by itself.
    unlink(link.c_str());
    ASSERT_EQ(symlink(second.path().c_str(), link.c_str()), 0);
    second.reply(FakeReader::frame("back"));
    length = sizeof answer;
    EXPECT_EQ(request(name("COM5"), name(cmd::kResetReader), 4, answer, &length), 0);
    EXPECT_STREQ(answer, "back");
    closeAllLinks();
    unlink(link.c_str());
}

TEST_F(SerialTransportTest, OpenPortIsExclusiveForOtherProgramsUntilClosed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    ASSERT_EQ(chmod(reader.path().c_str(), 0666), 0);
    // Mode 0666 lets everyone in, so only the exclusive hold can refuse; the same attempt after
    // closePort confirms it.
    EXPECT_FALSE(otherUserCanOpen(reader.path()));
    ASSERT_EQ(closePort(name("COM2")), 0);
    EXPECT_TRUE(otherUserCanOpen(reader.path()));
}

TEST_F(SerialTransportTest, UsbLinkSendsNothingAndNeverReceives) {
    ASSERT_EQ(openPort(name("USB")), 0);
    EXPECT_EQ(writeCommand(name("usb"), name(cmd::kReleaseReader), 4), 0);
    char answer[8] = "keep";
    int length = sizeof answer;
    // Writing reports success, yet no answer can come: the request ends with the timeout code 104
    // and leaves the caller's buffer as it was.
    EXPECT_EQ(request(name("USB"), name(cmd::kReleaseReader), 4, answer, &length), 104);
    EXPECT_STREQ(answer, "keep");
}

} // namespace
