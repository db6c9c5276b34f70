// readersim as a user starts it from a shell: its help, and live changes to a simulator running in the
// background (which cannot read the terminal) through its control socket.
#include "CommandRun.h"
#include "ScratchDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

const std::string kReadersim = ShellQuoted(READERSIM);

TEST(SimCommandLineTest, HelpPrintsTheUsageWithEveryOptionAndStops) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const CommandResult run =
            RunCommand(kReadersim + " " + flag + " 2>/dev/null"); // standard output only
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_THAT(run.output, StartsWith("usage: readersim "));
        for (const char* option : {"--family", "--link", "--tcp", "--image", "--tag-type", "--temp ",
                                   "--temp-ramp", "--temp-noise", "--min-load-ms", "--baud", "--no-tag",
                                   "--control", "--log", "fault KIND", "field out", "quit"}) {
            EXPECT_THAT(run.output, HasSubstr(option));
        }
        EXPECT_THAT(run.lines(), Not(Contains("READY"))) << "started a simulator";
    }
    const CommandResult wrong = RunCommand(kReadersim + " --bogus >/dev/null"); // standard error only
    EXPECT_EQ(wrong.status, 2);
    EXPECT_THAT(wrong.output, StartsWith("readersim: unknown option --bogus\nusage: readersim "));
}

TEST(SimCommandLineTest, BackgroundSimulatorTakesControlLinesThroughSocat) {
    ASSERT_EQ(RunCommand("command -v socat").status, 0) << "socat (tools/debian-packages.txt) is missing";
    ScratchDirectory scratch;
    // The user guide's lines, plus a wait for READY and a guard that stops the simulator if a step fails.
    const CommandResult run =
        RunCommand("cd " + ShellQuoted(scratch.path()) + "\n" + kReadersim +
                   " --family RKB --link com3 --control readersim.ctl >sim.out &\n"
                   "sim=$!; trap 'kill $sim 2>/dev/null' EXIT\n"
                   "for i in $(seq 100); do grep -q READY sim.out && break; sleep 0.1; done\n"
                   "echo 'temp 4.5' | socat - UNIX-CONNECT:readersim.ctl\n"
                   "echo 'field out' | socat - UNIX-CONNECT:readersim.ctl\n"
                   "echo status | socat - UNIX-CONNECT:readersim.ctl\n"
                   "echo quit | socat - UNIX-CONNECT:readersim.ctl\n"
                   "for i in $(seq 100); do kill -0 $sim 2>/dev/null || break; sleep 0.1; done\n"
                   "wait $sim; echo \"exit $?\"");
    EXPECT_THAT(run.lines(), ElementsAre("OK temp 4.50", "OK field out",
                                         "OK tag out powered no temp 4.50 faults none", "OK quit", "exit 0"))
        << run.output;
}

} // namespace
