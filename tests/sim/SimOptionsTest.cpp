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
        EXPECT_EQ(options->tcpPort, c.expectedPort) << (c.args.empty() ? "" : c.args.back());
    }
}

TEST(SimOptionsTest, BadValuesAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"--tcp", "70000"}, {"--family", "rkb"}, {"--tag-type", "70"},
        {"--baud", "0"},    {"--bogus"},         {"--log"},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(SimOptions::parse(args, error).has_value()) << args.front();
        EXPECT_FALSE(error.empty());
    }
}
