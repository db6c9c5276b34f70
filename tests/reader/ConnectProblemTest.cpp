// Connecting by a port's name, what a failed connect comes to in words, and a reader that is lost and
// plugged in again under another terminal.
#include "ConnectProblem.h"
#include "ChildProcess.h"
#include "SimReaderTest.h"

#include "ReaderCommands.h"
#include "dravlink.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;

std::string Describe(CReader& reader, const std::string& port) {
    EXPECT_FALSE(reader.ConnectPort(port)) << port;
    return DescribeConnectProblem(reader.LastProblem());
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

TEST_F(ConnectProblemTest, PermissionDeniedGivesTheFixAndABusyPortNamesItsHolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    int master = -1;
    int terminal = -1;
    char path[64] = {};
    ASSERT_EQ(openpty(&master, &terminal, path, nullptr, nullptr), 0);
    const std::string device = path;
    // The terminal's group is "tty" (mode 620), as a serial port's is "dialout": nobody is outside it.
    const std::string denied = AsNobody([&] {
        CReader session(nullptr);
        return Describe(session, device);
    });
    EXPECT_EQ(denied,
              "No permission to open " + device +
                  ". Add your user to the dialout group, then log in again (sudo adduser $USER dialout).");

    {
        DeviceHolder holder(device, [](int fd) { flock(fd, LOCK_EX); });
        ASSERT_TRUE(holder.Holding());
        const std::string busy = Describe(*reader, device);
        EXPECT_THAT(busy, HasSubstr(device + " is in use by "));
        EXPECT_THAT(busy, HasSubstr("(pid " + std::to_string(holder.Pid()) + ")"));
    }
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
    EXPECT_EQ(reader->Exchange(cmd::kResetReader).status, DRAVLINK_LINK_LOST);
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
    EXPECT_NE(reader->Exchange(cmd::kResetReader).status, 0);
    sim->control("pty");
    sim->clearLog();
    std::string inventory;
    EXPECT_EQ(reader->Inventory(inventory), 0);
    EXPECT_FALSE(reader->IsLinkLost());
    // The reader behind the new terminal may have restarted: set up again before the tag command.
    std::vector<std::string> expected = cmd::ResetAndConfiguration();
    expected.push_back(cmd::kInventory);
    EXPECT_EQ(sim->receivedCommands(), expected);
    reader.reset();
    sim.reset();
    std::system((std::string("rm -rf ") + scratch).c_str());
}

} // namespace
