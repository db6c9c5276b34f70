// tempmon-cli with network readers and device servers, each test inside a network namespace of its own
// (as root; skipped otherwise): readersim on loopback port 2101, devserver answering the search.
#include "CliProcess.h"
#include "DeviceServerPeer.h"
#include "NetNamespace.h"
#include "ReaderCommands.h"
#include "SimProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <memory>

using nlohmann::json;
using ::testing::HasSubstr;

namespace {

// Written with colons as an argument; the program and the device server peer show the same address
// with dots.
const char* const kMac = "00:11:22:aa:bb:cc";

// The namespace is entered before a test starts its simulator and the program, because a child
// process inherits the network namespace it is started in. That lets the tests use fixed ports and
// addresses without meeting those of the host.
class CliNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = NetNamespace::Unavailable();
        if (!why.empty()) {
            // Leaves SetUp at once and keeps the test body from running. TearDown still runs, with
            // namespace_ empty.
            GTEST_SKIP() << why;
        }
        // No serial port is reached: the runs name their reader.
        for (int n = 1; n <= 9; ++n) {
            ::setenv(("DRAVLINK_COM" + std::to_string(n)).c_str(), "/nonexistent/tempmon-cli-test", 1);
        }
        namespace_ = std::make_unique<NetNamespace>();
        namespace_->Enter();
    }

    void TearDown() override {
        ::unsetenv("DRAVLINK_DEVICE_PASSWORD");
        // The simulators and peers are local to the test bodies, so they are already destroyed
        // when the namespace goes.
        namespace_.reset();
    }

    std::unique_ptr<NetNamespace> namespace_;
};

// The address is given without a port number, so the program has to try 2101 by itself, where the
// simulator listens.
TEST_F(CliNetTest, NetworkReaderIsReachedByItsAddress) {
    SimProcess sim({"--tcp", "2101", "--family", "RKC"});
    const CliResult scan = RunCli({"--port", "127.0.0.1", "scan"});
    EXPECT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_EQ(scan.out, "127.0.0.1: TORVEXA RKC\n");
    const CliResult inventory = RunCli({"--port", "127.0.0.1", "inventory"});
    EXPECT_EQ(inventory.exitCode, 0) << inventory.err;
    EXPECT_THAT(inventory.out, HasSubstr("UID E03E48201A2B3C4D"));
}

TEST_F(CliNetTest, DevicesAreListedAndConfiguredWithThePasswordOnlyFromTheEnvironment) {
    DeviceServerPeer device("127.0.1.1", kMac, {"--restart-ms", "100"});
    const CliResult devices = RunCli({"--json", "devices"});
    ASSERT_EQ(devices.exitCode, 0) << devices.err;
    // One device answers the search, so there must be one line: a device reported twice would fail
    // here.
    ASSERT_EQ(devices.outLines().size(), 1u) << devices.out;
    const json entry = json::parse(devices.outLines()[0]);
    EXPECT_EQ(entry["event"], "device");
    EXPECT_EQ(entry["address"], "127.0.1.1");
    EXPECT_EQ(entry["hardware_address"], "00.11.22.aa.bb.cc");

    const CliResult noPassword = RunCli({"device-config", "--hardware-address", kMac, "--dhcp"});
    EXPECT_EQ(noPassword.exitCode, 5);
    EXPECT_THAT(noPassword.err, HasSubstr("DRAVLINK_DEVICE_PASSWORD"));

    const CliResult fixed = RunCli({"device-config", "--hardware-address", kMac, "--address", "127.0.2.5",
                                    "--gateway", "127.0.0.1", "--mask", "255.0.0.0"});
    EXPECT_EQ(fixed.exitCode, 0) << fixed.err;
    EXPECT_TRUE(device.WaitForRecord("fixed 127.0.2.5 255.0.0.0 127.0.0.1 00.11.22.aa.bb.cc"));
}

// A network reader whose device server went away and came back before the next exchange: the library
// connects again by itself, and the reader gets "1001" and the configuration before its next tag command.
TEST_F(CliNetTest, NetworkReaderThatCameBackIsSetUpAgainBeforeItsNextTagCommand) {
    // Held by pointer so that the simulator can be ended and replaced while the program keeps
    // running.
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--tcp", "2101"});
    CliProcess run({"--json", "--port", "127.0.0.1", "inventory", "--watch", "2"});
    // The first line shows that the first connection was set up and used. Without this wait the
    // simulator could vanish before there was anything to connect again.
    ASSERT_TRUE(run.WaitForOutLines(1, std::chrono::seconds(20)));
    // The old simulator has to be gone before the new one is made. With the assignment alone, the
    // new one would start first and find port 2101 still taken.
    sim.reset();
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--tcp", "2101"});
    ASSERT_TRUE(run.WaitForOutLines(2, std::chrono::seconds(20)));
    run.Signal(SIGINT);
    const CliResult result = run.Finish();
    // 128 + 2, the number of SIGINT.
    EXPECT_EQ(result.exitCode, 130) << result.err;
    // The interruption may not show in the output as a round without a tag.
    for (const std::string& line : result.outLines()) {
        EXPECT_THAT(line, HasSubstr("\"found\":true"));
    }
    // This simulator was started after the break, so its list begins with what the program sent on
    // the new connection.
    const std::vector<std::string> commands = sim->receivedCommands();
    const std::vector<std::string> setup = cmd::ResetAndConfiguration();
    // More than the setup must have arrived, or the range and the index below would reach past the
    // end.
    ASSERT_GT(commands.size(), setup.size());
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + setup.size()), setup);
    EXPECT_EQ(commands[setup.size()], cmd::kFieldOn) << "the field of a restarted reader is off";
}

} // namespace
