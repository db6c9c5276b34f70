// tempmon-cli given the machine's console as its port: refused with the reason before anything is sent,
// as the scan never counts it. The test declares a pseudo-terminal of its own to be the console, in
// console files under DRAVLINK_SYSTEM_ROOT, so no real device is touched.
#include "CliProcess.h"
#include "SimProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using ::testing::HasSubstr;

namespace {

class CliConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = SealedScratch("tempmon-cli-console");
        std::filesystem::create_directories(root_ / "proc");
        std::filesystem::create_directories(root_ / "sys/class/tty/console");
    }
    void TearDown() override {
        ::unsetenv("DRAVLINK_SYSTEM_ROOT");
        std::filesystem::remove_all(root_);
    }
    // Declares the consoles, in the two places the kernel names them.
    void DeclareConsoles(const std::string& consoles, const std::string& active) {
        std::ofstream(root_ / "proc/consoles") << consoles;
        std::ofstream(root_ / "sys/class/tty/console/active") << active;
        ::setenv("DRAVLINK_SYSTEM_ROOT", root_.c_str(), 1);
    }

    std::filesystem::path root_;
};

TEST_F(CliConsoleTest, APortThatIsTheConsoleIsRefusedWithItsReasonAndNothingIsSent) {
    SimProcess sim({"--family", "RKB"});
    char device[PATH_MAX] = {};
    ASSERT_NE(::realpath(sim.ptyPath().c_str(), device), nullptr);
    const std::string name = std::string(device).substr(std::string("/dev/").size()); // "pts/3"
    const std::pair<std::string, std::string> declarations[] = {
        {name + "                -W- (EC p a)    136:3\n", "tty0\n"},
        {"tty0                 -WU (EC p  )    4:1\n", "tty0 " + name + "\n"},
    };
    for (const auto& [consoles, active] : declarations) {
        DeclareConsoles(consoles, active);
        // By the link that leads to it and by the device itself.
        for (const std::string& port : {sim.ptyPath(), std::string(device)}) {
            SCOPED_TRACE(consoles + active + port);
            const CliResult run = RunCli({"--port", port, "scan"});
            EXPECT_EQ(run.exitCode, 3) << run.err;
            EXPECT_THAT(run.err, HasSubstr(port + " is this machine's console")) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
    EXPECT_TRUE(sim.receivedCommands().empty()) << sim.receivedCommands().front();

    // The same terminal when it is not the console answers as any reader.
    DeclareConsoles("tty0                 -WU (EC p  )    4:1\n", "tty0\n");
    const CliResult run = RunCli({"--port", sim.ptyPath(), "scan"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, sim.ptyPath() + ": TORVEXA RKB\n");
}

} // namespace
