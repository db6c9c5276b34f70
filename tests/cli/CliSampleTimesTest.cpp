// tempmon-cli read of a tag whose sample times were never set (start date 0, as after "Configure Tag" on a
// fresh tag): the samples keep their order, their times are empty or null, and the reason is said.
#include "CliProcess.h"
#include "SimProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using nlohmann::json;
using ::testing::HasSubstr;

namespace {

TEST(CliSampleTimesTest, SamplesWithoutTimesKeepTheirOrderWithEmptyTimesAndTheReason) {
    const std::filesystem::path scratch = SealedScratch("tempmon-cli-times");
    std::filesystem::create_directories(scratch);
    // Four samples of 20, 30, 40 and 10 degrees; no start date, interval or limits.
    const std::string image = (scratch / "no-times.img").string();
    std::ofstream(image) << "0 00010003\n1 00800000\n2 E03E4820\n3 1A2B3C4D\n14 00003228\n16 00008001\n"
                            "17 00000001\n20 000000FA\n28 64A08C78\n";
    SimProcess sim({"--image", image});
    sim.mapToCom(3);

    const CliResult csv = RunCli({"--port", "COM3", "read", "--csv"});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    ASSERT_EQ(csv.outLines().size(), 5u) << csv.out;
    EXPECT_EQ(csv.outLines()[1], "0,0,regular,,20.00,120,,,,,\r");
    EXPECT_EQ(csv.outLines()[4], "0,3,regular,,10.00,100,,,,,\r");
    EXPECT_THAT(csv.err, HasSubstr("the tag's sample times are not set (start date 0)"));

    const CliResult records = RunCli({"--port", "COM3", "--json", "read"});
    EXPECT_EQ(records.exitCode, 0) << records.err;
    ASSERT_EQ(records.outLines().size(), 4u) << records.out;
    for (size_t i = 0; i < 4; ++i) {
        const json sample = json::parse(records.outLines()[i]);
        EXPECT_EQ(sample["sample"], i);
        EXPECT_TRUE(sample["sample_time"].is_null()) << sample.dump();
        EXPECT_EQ(sample["sample_time_note"], "not set (start date 0)");
    }
    std::filesystem::remove_all(scratch);
}

} // namespace
