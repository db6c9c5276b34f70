/*
 * Feeds argument lists to SimOptions::parse and checks both of its outcomes: an options object
 * with the expected fields, or no object and a message in error. The port and bad-value checks are
 * tables, so a new case is one more row. The clock rate and the picofarad values are compared
 * field by field.
 */
#include "SimOptions.h"

#include <gtest/gtest.h>

namespace {
struct TcpCase {
    std::vector<std::string> args;
    int expectedPort;
};
} // namespace

TEST(SimOptionsTest, TcpPortIsOptionalAndDefaultsToTheDeviceServerPort) {
    const TcpCase cases[] = {
        {{}, SimOptions::kNoTcp},
        {{"--tcp"}, 2101},
        {{"--tcp", "--no-tag"}, 2101},
        {{"--tcp", "5000"}, 5000},
        {{"--tcp", "0", "--family", "RKB"}, 0},
    };
    for (const TcpCase& c : cases) {
        std::string error;
        auto options = SimOptions::parse(c.args, error);
        ASSERT_TRUE(options.has_value()) << error;
        // back() on an empty vector is undefined, so the case without arguments gets an empty
        // label.
        EXPECT_EQ(options->tcpPort, c.expectedPort) << (c.args.empty() ? "" : c.args.back());
    }
}

TEST(SimOptionsTest, BadValuesAreRefused) {
    // RKB parses above, so the lower-case rkb shows that family names are case-sensitive; 70000
    // exceeds the highest port, 65535.
    const std::vector<std::vector<std::string>> cases = {
        {"--tcp", "70000"}, {"--family", "rkb"}, {"--tag-type", "70"},   {"--baud", "0"},
        {"--bogus"},        {"--log"},           {"--clock-rate", "-1"}, {"--clock-rate", "nan"},
        {"--x-pf", "abc"},  {"--y-pf", "1000"},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(SimOptions::parse(args, error).has_value()) << args.front();
        EXPECT_FALSE(error.empty());
    }
}

TEST(SimOptionsTest, TheTagClockRunsInRealTimeUnlessARateIsGiven) {
    std::string error;
    auto defaults = SimOptions::parse({}, error);
    ASSERT_TRUE(defaults.has_value());
    EXPECT_EQ(defaults->clockRate, 1.0);
    auto set = SimOptions::parse({"--clock-rate", "0", "--x-pf", "1.25", "--y-pf", "-0.5"}, error);
    ASSERT_TRUE(set.has_value()) << error;
    EXPECT_EQ(set->clockRate, 0.0);
    EXPECT_EQ(set->xPicofarad, 1.25);
    EXPECT_EQ(set->yPicofarad, -0.5);
}
