// tempmon-cli setup against readersim with a stopped tag clock: what it writes, what it refuses, and a
// whole logging run from the setup to the report and the samples.
#include "CliProcess.h"
#include "SimProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

using nlohmann::json;
using ::testing::HasSubstr;

namespace {

// Runs the real tempmon-cli setup command against a simulated reader and compares what the program
// prints with what the simulator received. A test first starts its simulator through the fixture,
// which fixes the port and stops the tag's clock, then runs the program one or more times against
// that same simulated tag. Tag state and the command log therefore carry over from run to run
// within a test. The cases cover a full logging run, dry runs, refused values and a block that
// does not take its write.
constexpr int kSimPort = 4;

class CliSetupTest : public ::testing::Test {
protected:
    // TZ is set here because the report prints 08:00 without a zone and the setup text prints
    // +00:00; both expectations hold only in UTC.
    void SetUp() override {
        scratch_ = SealedScratch("tempmon-cli-setup");
        ::setenv("TZ", "UTC", 1);
    }
    // The simulator is ended explicitly because sim_, a fixture member, would otherwise outlive
    // the removal of the folder.
    void TearDown() override {
        sim_.reset();
        std::filesystem::remove_all(scratch_);
    }
    // The returned reference is valid until the next StartSim or TearDown, as sim_ owns the
    // object. With the clock rate at 0, tag time moves only through an "advance" control line.
    SimProcess& StartSim(std::vector<std::string> args) {
        args.insert(args.end(), {"--clock-rate", "0"});
        sim_ = std::make_unique<SimProcess>(std::move(args));
        sim_->mapToCom(kSimPort);
        // Starts the log empty, so WritesSent counts only what the test's own runs send.
        sim_->clearLog();
        return *sim_;
    }
    // Counts received commands that begin with 5C10; rfind with position 0 is a prefix test. Needs
    // a started simulator, since sim_ is null before StartSim.
    size_t WritesSent() const {
        const auto sent = sim_->receivedCommands();
        return static_cast<size_t>(std::count_if(
            sent.begin(), sent.end(), [](const std::string& c) { return c.rfind("5C10", 0) == 0; }));
    }

    std::filesystem::path scratch_;
    std::unique_ptr<SimProcess> sim_;
};

TEST_F(CliSetupTest, ASetupRunLogsSixtySamplesInSixHoursDatedFromTheStartWithTheAlarmTheirTemperaturesSet) {
    // 25 degrees rising 0.01 a minute: above the 30 degree limit after about eight and a half hours.
    SimProcess& sim = StartSim({"--temp-ramp", "25:0.01"});
    const CliResult setup =
        RunCli({"setup", "--start", "2026-03-02T08:00Z", "--delay", "0", "--interval", "10", "--high", "30",
                "--low", "8", "--log", "temperature", "--start-logging"});
    ASSERT_EQ(setup.exitCode, 0) << setup.err;
    EXPECT_THAT(setup.out, HasSubstr("  start          2026-03-02T08:00:00+00:00\n"));
    EXPECT_THAT(setup.out, HasSubstr("  limits         high 30.00 \u00b0C, low 8.00 \u00b0C\n"));
    EXPECT_THAT(setup.out, HasSubstr("  logging        started"));
    EXPECT_THAT(setup.out, HasSubstr("Blocks written: 18, 21, 255, 16\n"));
    // 600 minutes at one sample per 10 give 60 samples, at minutes 0 to 590. The counter advances
    // once per four samples, hence 15.
    EXPECT_EQ(sim.control("advance 600"), "OK advance 600 logging yes monCounter 15");

    const CliResult report = RunCli({"read", "--report"});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    EXPECT_THAT(report.out, HasSubstr("Startup Date:\t02.03.2026 08:00\n"));
    EXPECT_THAT(report.out, HasSubstr("Mon Counter:\t    15\n"));
    EXPECT_THAT(report.out, HasSubstr("Temp Limit High [\u00b0C]:\t 30.00\n"));
    EXPECT_THAT(report.out, HasSubstr("Temp Limit Low [\u00b0C]:\t  8.00\n"));
    EXPECT_THAT(report.out, HasSubstr("Alarm Status:\tAlarm Overflow\n"));
    std::vector<std::string> rows;
    // Matches only sample rows, capturing time and temperature; header lines of the report fall
    // through.
    const std::regex rowPattern(R"(^\d{3} (\d\d\.\d\d\.\d{4} \d\d:\d\d)\t\t\s*(-?\d+\.\d\d)$)");
    std::vector<std::string> expectedTimes;
    for (const std::string& line : report.outLines()) {
        std::smatch m;
        if (std::regex_match(line, m, rowPattern)) {
            rows.push_back(m[1].str() + " " + m[2].str());
        }
    }
    // Must stop the test on a mismatch, because the loop below indexes rows up to 59.
    ASSERT_EQ(rows.size(), 60u) << report.out;
    for (int k = 0; k < 60; ++k) {
        const int minutes = 8 * 60 + 10 * k;
        char expected[64];
        // The tag holds temperatures in half-degree steps from -40, so the ramp is rounded the
        // same way. For k = 3, 25.3 degrees gives 130.6, raw 131, shown as 25.50. The last sample,
        // 30.9, becomes 31.00 and is over the limit.
        const long raw = std::lround((25.0 + 0.1 * k + 40.0) / 0.5);
        std::snprintf(expected, sizeof expected, "02.03.2026 %02d:%02d %.2f", minutes / 60, minutes % 60,
                      raw * 0.5 - 40.0);
        EXPECT_EQ(rows[k], expected);
        std::snprintf(expected, sizeof expected, "2026-03-02T%02d:%02d:00+00:00", minutes / 60, minutes % 60);
        expectedTimes.push_back(expected);
    }

    const CliResult csv = RunCli({"read", "--csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    const std::vector<std::string> lines = csv.outLines();
    ASSERT_EQ(lines.size(), 61u) << csv.out;
    for (int k = 0; k < 60; ++k) {
        EXPECT_THAT(lines[k + 1], HasSubstr("," + expectedTimes[k] + ",")) << k;
    }
}

TEST_F(CliSetupTest, ADryRunShowsTheSetupBeforeAndAfterAndTheBlocksAndWritesNothing) {
    StartSim({});
    // 30.2 is deliberately between two steps: (30.2 + 40) / 0.5 = 140.4, raw 140 or 8C, which
    // reads back as 30.00. That byte leads block 18 below.
    const CliResult dry = RunCli({"--json", "setup", "--interval", "5", "--high", "30.2", "--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    ASSERT_EQ(dry.outLines().size(), 1u) << dry.out;
    const json record = json::parse(dry.outLines()[0]);
    EXPECT_EQ(record["event"], "setup");
    EXPECT_EQ(record["before"]["interval_min"], 0);
    EXPECT_EQ(record["after"]["interval_min"], 5);
    EXPECT_EQ(record["before"]["temp_limit_high_c"], -40.0);
    EXPECT_EQ(record["after"]["temp_limit_high_c"], 30.0) << "the nearest raw value's temperature";
    EXPECT_EQ(record["after"]["log"], json::array({"temperature"}));
    EXPECT_EQ(record["blocks_written"], json::array());
    EXPECT_EQ(record["blocks_to_write"],
              json::parse(R"([{"block":18,"before":"00000000","after":"8C000000"},)"
                          R"({"block":21,"before":"00000000","after":"00000005"}])"));
    // Checked in the simulator's log, independently of the program's own blocks_written.
    EXPECT_EQ(WritesSent(), 0u);

    // Only block 21 is listed this time: no limit is given, and the earlier dry run left the tag
    // unchanged.
    const CliResult text = RunCli({"setup", "--interval", "5", "--dry-run"});
    EXPECT_THAT(text.out, HasSubstr("Setup on the tag:\n"));
    EXPECT_THAT(text.out, HasSubstr("Setup after the change:\n"));
    EXPECT_THAT(text.out, HasSubstr("  interval       5 min\n"));
    EXPECT_THAT(text.out, HasSubstr("Blocks that would be written: 21 (dry run: nothing written)\n"));
    EXPECT_EQ(WritesSent(), 0u);
}

TEST_F(CliSetupTest, BadValuesAreUsageErrorsWithTheAllowedRangeAndWriteNothing) {
    StartSim({});
    // Each case holds the arguments after "setup" and a part of the expected message. The upper
    // limit 87.50 is raw 255: 255 * 0.5 - 40. Interval 0 is in range by itself, but
    // --start-logging alone fails because the fresh tag's interval is 0.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--high", "100"},
         "high temperature limit 100.00 \u00b0C is outside what this tag can hold: -40.00 to 87.50"},
        {{"--interval", "256"}, "interval 256 is outside the allowed range 0 to 255"},
        {{"--delay", "-1"}, "delay -1 is outside the allowed range 0 to 65535"},
        {{"--start", "1969-12-31T23:59Z"}, "is outside the allowed range 1970-01-01T00:00:00+00:00 to "},
        {{"--start", "2026-02-30T08:00"}, "give now or an ISO 8601 date"},
        {{"--interrupt", "250"}, "interrupt area 250 is outside the allowed range 0 to 223"},
        {{"--log", "temp"}, "give temperature, x and y"},
        {{"--x-limits", "1"}, "give LOW,HIGH in pF"},
        {{"--x-mode", "both"}, "give differential or single"},
        {{"--start-logging"}, "logging needs an interval of 1 to 255 minutes"},
        {{"--interval", "ten"}, "--interval"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"setup"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = RunCli(args);
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.message));
    }
    // One simulator serves all the cases, so this single count covers every run above.
    EXPECT_EQ(WritesSent(), 0u);
}

TEST_F(CliSetupTest, AWriteThatDoesNotReadBackEndsWithExitFiveNamingTheBlock) {
    SimProcess& sim = StartSim({});
    // Block 21 keeps its old content whatever is written to it, which makes the read-back differ.
    ASSERT_EQ(sim.control("block 21 stuck"), "OK block 21 stuck");
    const CliResult result = RunCli({"--json", "setup", "--high", "30", "--interval", "5", "--delay", "2"});
    EXPECT_EQ(result.exitCode, 5);
    // The expected 00020005 is delay 2 in the upper half and interval 5 in the lower. Block 18
    // went first and stays written, so the message has to name it.
    EXPECT_THAT(result.err,
                HasSubstr("Block 21 read back as 00000000 instead of 00020005; blocks already written: 18"));
    // Guards back() below, which is undefined on an empty vector.
    ASSERT_FALSE(result.outLines().empty());
    const json error = json::parse(result.outLines().back());
    EXPECT_EQ(error["event"], "error");
    EXPECT_EQ(error["exit_code"], 5);
}

} // namespace
