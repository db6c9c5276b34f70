// tempmon-cli with network readers and device servers, each test inside a network namespace of its own
// (as root; skipped otherwise): readersim on loopback port 2101, devserver answering the search.
#include "CliProcess.h"
#include "DeviceServerPeer.h"
#include "NetNamespace.h"
#include "SimProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>

using nlohmann::json;
using ::testing::HasSubstr;

namespace {

const char* const kMac = "00:11:22:aa:bb:cc";

class CliNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = NetNamespace::Unavailable();
        if (!why.empty()) {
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
        namespace_.reset();
    }

    std::unique_ptr<NetNamespace> namespace_;
};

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

} // namespace
