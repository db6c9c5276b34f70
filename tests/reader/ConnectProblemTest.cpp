// Connecting by a port's name, what a failed connect comes to in words, and a reader that is lost and
// plugged in again under another terminal.
#include "ConnectProblem.h"
#include "SimReaderTest.h"

#include "dravlink.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;

std::string Describe(CReader& reader, const std::string& port) {
    EXPECT_FALSE(reader.ConnectPort(port)) << port;
    return DescribeConnectProblem(reader.LastProblem());
}

// Runs body in a child process; as the user "nobody" when asked. The child reports back a text.
std::string InChild(bool asNobody, const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        constexpr uid_t kNobody = 65534;
        const bool dropped =
            !asNobody || (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0);
        const std::string result = dropped ? body() : "cannot become nobody";
        const ssize_t written = write(fds[1], result.data(), result.size());
        _exit(written < 0 ? 1 : 0);
    }
    close(fds[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return result;
}

class ConnectProblemTest : public SimReaderTest {};

TEST_F(ConnectProblemTest, MissingPathDirectoryAndUnknownFamilyAreToldApart) {
    char scratch[] = "/tmp/connect-problem-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string missing = std::string(scratch) + "/ttyUSB7";
    EXPECT_EQ(Describe(*reader, missing),
              missing + " does not exist. Is the reader plugged in, and is the name right?");
    EXPECT_EQ(Describe(*reader, scratch), std::string(scratch) + " is a directory, not a serial device.");
    rmdir(scratch);

    StartSim({"--family", "RKB"});
    sim->control("fault family:XYZ");
    EXPECT_EQ(
        Describe(*reader, sim->ptyPath()),
        "The reader on " + sim->ptyPath() +
            " answered as family \"XYZ\", which this program does not know (it works with RKA, RKB and RKC "
            "readers).");
}

TEST_F(ConnectProblemTest, SilentPortIsNamedWithTheTimeWaited) {
    int master = -1;
    int terminal = -1;
    char path[64] = {};
    ASSERT_EQ(openpty(&master, &terminal, path, nullptr, nullptr), 0);
    EXPECT_EQ(Describe(*reader, path), std::string("No answer in 6 s from ") + path +
                                           ". Is the reader switched on and connected to this port?");
    close(master);
    close(terminal);
}

TEST_F(ConnectProblemTest, PermissionDeniedGivesTheFixAndABusyPortNamesItsHolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    int master = -1;
    int terminal = -1;
    char path[64] = {};
    ASSERT_EQ(openpty(&master, &terminal, path, nullptr, nullptr), 0);
    const std::string device = path;
    // The terminal's group is "tty" (mode 620), as a serial port's is "dialout": nobody is outside it.
    const std::string denied = InChild(true, [&] {
        CReader session(nullptr);
        return Describe(session, device);
    });
    EXPECT_EQ(denied,
              "No permission to open " + device +
                  ". Add your user to the dialout group, then log in again (sudo adduser $USER dialout).");

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const int held = open(device.c_str(), O_RDWR | O_NOCTTY);
        flock(held, LOCK_EX);
        const ssize_t written = write(ready[1], "x", 1);
        pause();
        _exit(written < 0 ? 1 : 0);
    }
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    const std::string busy = Describe(*reader, device);
    EXPECT_THAT(busy, HasSubstr(device + " is in use by "));
    EXPECT_THAT(busy, HasSubstr("(pid " + std::to_string(holder) + ")"));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    close(master);
    close(terminal);
}

// The simulator's terminal sits behind a by-id style link that moves to a new terminal on a hang-up, as
// a re-plugged adapter comes back as another ttyUSB.
TEST_F(ConnectProblemTest, LostReaderIsReportedAndFoundAgainByItsStableName) {
    char scratch[] = "/tmp/connect-byid-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string byId = std::string(scratch) + "/usb-Sim_Reader_0001-if00-port0";
    StartSim({"--family", "RKB", "--link", byId});
    ASSERT_TRUE(reader->ConnectPort(byId)) << reader->LastReason();
    EXPECT_EQ(reader->PortName(), byId);

    sim->control("fault hangup");
    EXPECT_EQ(reader->Exchange("1001", 4), DRAVLINK_LINK_LOST);
    EXPECT_TRUE(reader->IsLinkLost());
    EXPECT_EQ(reader->LastReason(), "Input/output error: " + byId);
    EXPECT_EQ(
        DescribeConnectProblem(reader->LastProblem()),
        "The reader on " + byId +
            " was lost (unplugged, switched off or its connection closed). Plug it in again and reconnect.");

    sim->control("pty"); // answered once the new terminal is plugged in
    ASSERT_TRUE(reader->Reconnect());
    EXPECT_FALSE(reader->IsLinkLost());
    EXPECT_EQ(reader->GetLinkState(), CReader::kLinkStateReady);

    // Without Reconnect the next tag command finds the reader again by itself.
    sim->control("fault hangup");
    EXPECT_NE(reader->Exchange("1001", 4), 0);
    sim->control("pty");
    char inventory[64] = {};
    EXPECT_EQ(reader->Inventory(inventory), 0);
    EXPECT_FALSE(reader->IsLinkLost());
    reader.reset();
    sim.reset();
    std::system((std::string("rm -rf ") + scratch).c_str());
}

} // namespace
