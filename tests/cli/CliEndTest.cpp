// How a tempmon-cli run ends when it cannot go on as asked: results that cannot be written, signals
// (also with a reader that has fallen mute) and option values that make no sense. The real program
// against readersim on a pseudo-terminal.
#include "CReader.h"
#include "CliProcess.h"
#include "MeasurementStore.h"
#include "ReaderCommands.h"
#include "SimProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

using ::testing::AnyOf;
using ::testing::HasSubstr;

namespace {

constexpr int kSimPort = 3;
constexpr auto kLinkTimeout = std::chrono::milliseconds(CReader::kReceiveTimeoutMs);
// Generous: what is checked is that the end does not wait for the tries of the field-off command.
constexpr auto kEndAfterSignal = kLinkTimeout + std::chrono::milliseconds(4000);
constexpr auto kNoEndless = std::chrono::seconds(60);

// Every COM name the program may open points at a path that does not exist, except the simulator's.
class CliEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = SealedScratch("tempmon-cli-end-test");
        ::setenv(MeasurementStore::kPathVariable, (scratch_ / "history.sqlite3").c_str(), 1);
    }

    void TearDown() override {
        sim_.reset();
        std::filesystem::remove_all(scratch_);
    }

    SimProcess& StartSim(std::vector<std::string> args = {}) {
        sim_.reset();
        sim_ = std::make_unique<SimProcess>(std::move(args));
        sim_->mapToCom(kSimPort);
        return *sim_;
    }

    std::filesystem::path scratch_;
    std::unique_ptr<SimProcess> sim_;
};

void ExpectFieldOffAndGoodbyeLast(const SimProcess& sim) {
    const std::vector<std::string> commands = sim.receivedCommands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], cmd::kFieldOff);
    EXPECT_EQ(commands.back(), cmd::kReleaseReader);
}

// Waits until the simulator has received more commands than the given count.
bool WaitForCommandsBeyond(const SimProcess& sim, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sim.receivedCommands().size() <= count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

struct OutputCase {
    const char* name;
    CliLaunch::Out out;
    std::vector<std::string> args;
    bool series;
    const char* reason;
};

// Standard output on a full device or closed: the run fails with the reason on standard error, a series
// stops at its first result, with the field off and the reader told goodbye; a closed standard output
// never becomes the reader's line.
TEST_F(CliEndTest, ResultsThatCannotBeWrittenFailTheRunAndStopASeriesAtTheFirst) {
    using Out = CliLaunch::Out;
    const char* full = "cannot write the results to standard output: No space left on device";
    const char* closed = "cannot write the results: standard output is closed";
    const OutputCase cases[] = {
        {"single inventory, full", Out::DevFull, {"inventory"}, false, full},
        {"single inventory, closed", Out::Closed, {"inventory"}, false, closed},
        {"inventory series, full", Out::DevFull, {"inventory", "--watch", "0.1"}, true, full},
        {"inventory series, closed", Out::Closed, {"inventory", "--watch", "0.1"}, true, closed},
        {"measurement series as JSON, full",
         Out::DevFull,
         {"--json", "measure", "--load", "0.5", "--every", "0.5"},
         true,
         full},
        {"measurement series, closed",
         Out::Closed,
         {"measure", "--load", "0.5", "--every", "0.5"},
         true,
         closed},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(scratch_);
        SimProcess& sim = StartSim();
        CliProcess run(c.args, 0, {c.out, false});
        const CliResult result = run.FinishWithin(kNoEndless);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.reason));
        const std::vector<std::string> commands = sim.receivedCommands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), cmd::kReleaseReader);
        if (c.series) {
            ExpectFieldOffAndGoodbyeLast(sim);
        }
        if (std::find(c.args.begin(), c.args.end(), "measure") != c.args.end()) {
            MeasurementStore store;
            std::vector<MeasurementRecord> stored;
            ASSERT_TRUE(store.Open(MeasurementStore::DefaultPath()).Ok());
            ASSERT_TRUE(store.Records(stored).Ok());
            EXPECT_EQ(stored.size(), 1u) << "the series goes no further than its first result";
        }
    }
}

struct SignalCase {
    const char* name;
    std::vector<std::string> args;
    int signalNumber; // 0: the reader of the output pipe goes away after the first line
    int exitCode;
};

// SIGPIPE (the pipe's reader gone, as with `| head -1`), SIGHUP and SIGTERM end a series as Ctrl-C does:
// field off, goodbye, and the exit code shells give for the signal; a broken pipe says nothing more.
TEST_F(CliEndTest, HangupTermAndABrokenPipeEndASeriesWithTheFieldOffAndTheSignalsExitCode) {
    const std::vector<std::string> watch = {"inventory", "--watch", "0.1"};
    const std::vector<std::string> measure = {"--json", "measure", "--load", "0.5", "--every", "0.5"};
    const SignalCase cases[] = {
        {"broken pipe, inventory", watch, 0, 141},     {"broken pipe, measurements", measure, 0, 141},
        {"hangup, inventory", watch, SIGHUP, 129},     {"hangup, measurements", measure, SIGHUP, 129},
        {"terminate, inventory", watch, SIGTERM, 143},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess& sim = StartSim();
        CliProcess run(c.args);
        ASSERT_TRUE(run.WaitForOutLines(1, std::chrono::seconds(20)));
        if (c.signalNumber == 0) {
            run.CloseOutput();
        } else {
            run.Signal(c.signalNumber);
        }
        const CliResult result = run.FinishWithin(kNoEndless);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        if (c.signalNumber == 0) {
            EXPECT_EQ(result.err, "");
        }
        ExpectFieldOffAndGoodbyeLast(sim);
    }

    // The tag image as the output, into a pipe whose reader went away before it.
    SimProcess& sim = StartSim();
    CliProcess run({"read", "--image", "-"});
    run.CloseOutput();
    const CliResult result = run.FinishWithin(kNoEndless);
    EXPECT_EQ(result.exitCode, 141) << result.err;
    EXPECT_EQ(result.err, "");
    ExpectFieldOffAndGoodbyeLast(sim);
}

// Started under nohup, a series outlives the hangup of its terminal.
TEST_F(CliEndTest, AHangupIgnoredAtStartStaysIgnored) {
    SimProcess& sim = StartSim();
    CliProcess run({"inventory", "--watch", "0.1"}, 0, {CliLaunch::Out::Pipe, true});
    ASSERT_TRUE(run.WaitForOutLines(1, std::chrono::seconds(20)));
    run.Signal(SIGHUP);
    EXPECT_TRUE(run.WaitForOutLines(3, std::chrono::seconds(20))) << "the series went on";
    run.Signal(SIGINT);
    const CliResult result = run.FinishWithin(kNoEndless);
    EXPECT_EQ(result.exitCode, 130) << result.err;
    ExpectFieldOffAndGoodbyeLast(sim);
}

// A reader that falls mute during a series: after a signal the run ends the exchange in flight at the
// link's timeout and gives the field-off command and the goodbye one short try each, instead of the tries
// of a field-off command; a second signal ends it at once.
TEST_F(CliEndTest, AMuteReaderHoldsUpTheEndOfARunOnlyForTheExchangeInFlight) {
    const std::vector<std::vector<std::string>> series = {
        {"inventory", "--watch", "0.2"},
        {"measure", "--load", "1", "--every", "1"},
    };
    for (const std::vector<std::string>& args : series) {
        SCOPED_TRACE(args[0]);
        SimProcess& sim = StartSim();
        CliProcess run(args);
        ASSERT_TRUE(run.WaitForOutLines(1, std::chrono::seconds(20)));
        ASSERT_THAT(sim.control("fault silent 1000"), HasSubstr("OK"));
        ASSERT_TRUE(WaitForCommandsBeyond(sim, sim.receivedCommands().size()));
        const auto signalled = std::chrono::steady_clock::now();
        run.Signal(SIGTERM);
        const CliResult result = run.FinishWithin(kNoEndless);
        EXPECT_LT(MillisecondsSince(signalled), kEndAfterSignal.count());
        EXPECT_EQ(result.exitCode, 143) << result.err;
        ExpectFieldOffAndGoodbyeLast(sim);
    }

    SimProcess& sim = StartSim();
    CliProcess run({"inventory", "--watch", "0.2"});
    ASSERT_TRUE(run.WaitForOutLines(1, std::chrono::seconds(20)));
    ASSERT_THAT(sim.control("fault silent 1000"), HasSubstr("OK"));
    ASSERT_TRUE(WaitForCommandsBeyond(sim, sim.receivedCommands().size()));
    const auto signalled = std::chrono::steady_clock::now();
    run.Signal(SIGINT);
    run.Signal(SIGTERM);
    const CliResult result = run.FinishWithin(kNoEndless);
    EXPECT_LT(MillisecondsSince(signalled), kLinkTimeout.count());
    EXPECT_THAT(result.exitCode, AnyOf(130, 143)) << result.err;
    EXPECT_NE(sim.receivedCommands().back(), cmd::kReleaseReader) << "ended before the exchange in flight";
}

// A signal in the middle of "setup" ends it as an interruption, never as a tag that did not answer.
TEST_F(CliEndTest, AnInterruptedSetupEndsAsInterruptedWithTheFieldOffAndGoodbye) {
    SimProcess& sim = StartSim();
    // Slow answers, so that the reader can be silenced while the setup is still reading.
    ASSERT_THAT(sim.control("fault delay:200 1000"), HasSubstr("OK"));
    CliProcess run({"setup", "--high", "30"});
    constexpr size_t kConnectCommands = 5; // 1001 and the configuration
    ASSERT_TRUE(WaitForCommandsBeyond(sim, kConnectCommands));
    ASSERT_THAT(sim.control("fault silent 1000"), HasSubstr("OK"));
    ASSERT_TRUE(WaitForCommandsBeyond(sim, sim.receivedCommands().size()));
    run.Signal(SIGINT);
    const CliResult result = run.FinishWithin(kNoEndless);
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_THAT(result.err, ::testing::Not(HasSubstr("no tag")));
    ExpectFieldOffAndGoodbyeLast(sim);
}

struct OptionCase {
    std::vector<std::string> args;
    const char* message;
};

// Values that no run can mean are usage errors, found before a port is opened.
TEST_F(CliEndTest, AbsurdOptionValuesAreUsageErrorsBeforeAnythingIsSent) {
    const char* period = "give a number of seconds from 0.1 to 86400, not";
    const OptionCase cases[] = {
        {{"measure", "--every", "2147484"}, "--every: "},
        {{"measure", "--every", "nan"}, "--every: "},
        {{"measure", "--every", "-1"}, "--every: "},
        {{"inventory", "--watch", "2147484"}, "--watch: "},
        {{"inventory", "--watch", "inf"}, "--watch: "},
        {{"measure", "--load", "nan"}, "--load: give a number of seconds from 0.1 to 3600, not \"nan\""},
        {{"measure", "--count", "2.5"}, "--count: give a whole number of measurements"},
        {{"setup", "--high", "nan"}, "--high: give a finite number, not \"nan\""},
        {{"setup", "--low", "-inf"}, "--low: give a finite number, not \"-inf\""},
        {{"read", "--image", ""}, "--image: an empty name names nothing"},
        {{"measure", "--store", ""}, "--store: an empty name names nothing"},
        {{"--port", "", "scan"}, "--port: an empty name names nothing"},
        {{"--port", "COM3", "--port", "COM4", "inventory"},
         "--port: only measure and inventory --watch take more than one reader"},
        {{"--port", "COM3", "--port", "COM4", "read"},
         "--port: only measure and inventory --watch take more than one reader"},
        {{"--port", "COM3", "measure", "--port", "com3"}, "--port: com3 is given twice"},
        {{"--port", "COM3", "--port", "COM4", "measure", "--session", "bench"},
         "--session names the session of one reader: it takes one --port"},
    };
    SimProcess& sim = StartSim();
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " \"" + c.args[2] + "\"");
        CliProcess run(c.args);
        const CliResult result = run.FinishWithin(kNoEndless);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_THAT(result.err, HasSubstr("usage: tempmon-cli"));
        EXPECT_THAT(result.err, HasSubstr(c.message));
        if (std::string(c.message).back() == ' ') {
            EXPECT_THAT(result.err, HasSubstr(period));
        }
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(sim.receivedCommands().empty());
}

} // namespace
