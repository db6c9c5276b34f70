// tempmon-cli as a script uses it: the real program against readersim on a pseudo-terminal, its output,
// JSON records and exit codes.
#include "CliProcess.h"
#include "HeldStoreFile.h"
#include "MeasurementStore.h"
#include "ReaderCommands.h"
#include "SimProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr int kSimPort = 3;
const std::regex kIsoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");

// Every COM name the program may open points at a path that does not exist, except the simulator's.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = SealedScratch("tempmon-cli-test");
        // Measurements go into a history file of the test's own.
        ::setenv(MeasurementStore::kPathVariable, (scratch_ / "history.sqlite3").c_str(), 1);
    }

    void TearDown() override {
        sim_.reset();
        std::filesystem::remove_all(scratch_);
    }

    SimProcess& StartSim(std::vector<std::string> args = {}) {
        sim_ = std::make_unique<SimProcess>(std::move(args));
        sim_->mapToCom(kSimPort);
        return *sim_;
    }

    std::filesystem::path scratch_;
    std::unique_ptr<SimProcess> sim_;
};

json ParseRecord(const std::string& line) {
    json record = json::parse(line, nullptr, false);
    EXPECT_FALSE(record.is_discarded()) << line;
    EXPECT_TRUE(record.contains("time") && std::regex_match(record["time"].get<std::string>(), kIsoTime))
        << line;
    return record;
}

TEST_F(CliTest, ScanNamesThePortThatAnsweredAndTheReaderInTextAndJson) {
    SimProcess& sim = StartSim({"--family", "RKB"});
    const CliResult text = RunCli({"scan"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, "COM3: TORVEXA RKB\n");

    const CliResult records = RunCli({"scan", "--json"});
    ASSERT_EQ(records.outLines().size(), 1u) << records.out;
    const json record = ParseRecord(records.outLines()[0]);
    EXPECT_EQ(record["event"], "reader");
    EXPECT_EQ(record["port"], "COM3");
    EXPECT_EQ(record["reader"], "TORVEXA RKB");

    // A device path reaches the same reader without a COM name.
    const CliResult byPath = RunCli({"--port", sim.ptyPath(), "scan"});
    EXPECT_EQ(byPath.exitCode, 0) << byPath.err;
    EXPECT_EQ(byPath.out, sim.ptyPath() + ": TORVEXA RKB\n");
}

struct FailureCase {
    const char* name;
    bool withSim;
    std::vector<std::string> simArgs;
    const char* controlLine; // sent to the simulator before the run, or null
    std::vector<std::string> args;
    int exitCode;
    const char* message;
};

TEST_F(CliTest, FailuresEndWithTheirDocumentedExitCodeAndReason) {
    const FailureCase cases[] = {
        {"no subcommand", false, {}, nullptr, {}, 2, "usage: tempmon-cli"},
        {"unknown option", false, {}, nullptr, {"read", "--bogus"}, 2, "usage: tempmon-cli"},
        {"bad hardware address",
         false,
         {},
         nullptr,
         {"device-config", "--hardware-address", "00:11", "--dhcp"},
         2,
         "--hardware-address"},
        {"port that cannot be opened",
         false,
         {},
         nullptr,
         {"--port", "COM5", "scan"},
         3,
         "missing-com5 does not exist"},
        {"no reader on any port", false, {}, nullptr, {"scan"}, 3, "no reader found on COM1 to COM9"},
        {"silent reader",
         true,
         {},
         "fault silent 1",
         {"--port", "COM3", "scan"},
         3,
         "No answer in 6 s from COM3"},
        // Whether the cut answer still reads as one is the library's business; either way no reader.
        {"cut answer", true, {}, "fault cut 1", {"--port", "COM3", "read"}, 3, "on COM3"},
        {"unknown family",
         true,
         {"--family", "XYZ"},
         nullptr,
         {"--port", "COM3", "scan"},
         3,
         "answered as family \"XYZ\""},
        {"no tag", true, {"--no-tag"}, nullptr, {"read"}, 4, "no tag answered"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim_.reset();
        if (c.withSim) {
            StartSim(c.simArgs);
            if (c.controlLine != nullptr) {
                EXPECT_THAT(sim_->control(c.controlLine), HasSubstr("OK"));
            }
        }
        const CliResult result = RunCli(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.message));
        EXPECT_EQ(result.out, "");
    }
}

// A reader whose answers fail their checksum in the middle of the readout: the library's status and text,
// also as a JSON error record, and the field switched off at the end.
TEST_F(CliTest, ReaderErrorDuringReadoutGivesTheLinkStatusAndItsText) {
    SimProcess& sim = StartSim();
    CliProcess run({"--json", "-v", "read"});
    // The readout waits 100 ms for the tag to power up after the field-on command.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sim.receivedCommands().empty() || sim.receivedCommands().back() != cmd::kFieldOn) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no field-on command";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_THAT(sim.control("fault badbcc 40"), HasSubstr("OK"));
    const CliResult result = run.Finish();
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_THAT(result.err, HasSubstr("reader error 105"));
    ASSERT_EQ(result.outLines().size(), 1u) << result.out;
    const json record = ParseRecord(result.outLines()[0]);
    EXPECT_EQ(record["event"], "error");
    EXPECT_EQ(record["exit_code"], 5);
    EXPECT_EQ(record["status"], 105);
    EXPECT_EQ(record["status_text"], "checksum error");
    EXPECT_EQ(sim.receivedCommands().back(), cmd::kReleaseReader);
}

TEST_F(CliTest, ReadReportPrintsTheWholeReportAsUtf8AndTheSameTextInJson) {
    StartSim({"--image", SimProcess::imagePath("full-monitor.img")});
    const CliResult text = RunCli({"read", "--report"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("Mon Counter:\t   224\n"));
    EXPECT_THAT(text.out, HasSubstr("Temp Limit High [\u00b0C]:"));
    EXPECT_THAT(text.out, Not(HasSubstr("\r")));
    // 896 numbered sample rows.
    const std::regex row(R"(^\d{3,} \d\d\.\d\d\.\d{4} \d\d:\d\d\t)");
    int rows = 0;
    for (const std::string& line : text.outLines()) {
        rows += std::regex_search(line, row) ? 1 : 0;
    }
    EXPECT_EQ(rows, 896);
    EXPECT_EQ(text.err, "") << "progress only on a terminal";

    const CliResult records = RunCli({"read", "--report", "--json"});
    ASSERT_EQ(records.exitCode, 0) << records.err;
    ASSERT_EQ(records.outLines().size(), 1u);
    const json record = ParseRecord(records.outLines()[0]);
    EXPECT_EQ(record["event"], "report");
    EXPECT_EQ(record["uid"], "E03E48201A2B3C4D");
    // The same report but for the date line of the moment it was written.
    const std::regex dateLine(R"(Date:\t[^\n]*\n)");
    EXPECT_EQ(std::regex_replace(record["report"].get<std::string>(), dateLine, ""),
              std::regex_replace(text.out, dateLine, ""));
}

TEST_F(CliTest, ConsoleShowsTheSessionLinesInOrderAndVerboseSendsThemToStandardError) {
    SimProcess& sim = StartSim({"--family", "RKC"});
    const CliResult console = RunCli({"console", cmd::kInventory});
    ASSERT_EQ(console.exitCode, 0) << console.err;
    const std::vector<std::string> lines = console.outLines();
    const std::vector<std::string> expectedOrder = {"Scan COM Port 03",
                                                    "TX >> S1001",
                                                    "RX << ARKC-01[SP]readersim",
                                                    "Connected Reader: RKC-01",
                                                    "TX >> S4C16n",
                                                    "Disconnect Reader",
                                                    "TX >> S1000",
                                                    "TORVEXA close PORT"};
    auto at = lines.begin();
    for (const std::string& expected : expectedOrder) {
        at = std::find(at, lines.end(), expected);
        EXPECT_NE(at, lines.end()) << "missing or out of order: " << expected << "\n" << console.out;
    }
    EXPECT_EQ(sim.receivedCommands().back(), cmd::kReleaseReader);

    const CliResult verbose = RunCli({"-v", "scan"});
    EXPECT_EQ(verbose.out, "COM3: TORVEXA RKC\n");
    EXPECT_THAT(verbose.err, HasSubstr("TX >> S1001\nRX << ARKC-01[SP]readersim\n"));
}

TEST_F(CliTest, TagOperationsPrintTheirResultsAndMeasurementsAreStored) {
    SimProcess& sim = StartSim({"--temp", "21.5"});
    const CliResult inventory = RunCli({"inventory"});
    EXPECT_EQ(inventory.exitCode, 0) << inventory.err;
    EXPECT_EQ(inventory.out, "UID E03E48201A2B3C4D  AFI 01  DSFID 00\n");

    const CliResult configure = RunCli({"configure"});
    EXPECT_EQ(configure.exitCode, 0) << configure.err;
    ASSERT_FALSE(configure.outLines().empty());
    EXPECT_EQ(configure.outLines().front(), "Reading UID Bank...");
    EXPECT_EQ(configure.outLines().back(), "Tag Configured for batteryless measurement!");

    sim.clearLog();
    const CliResult measure = RunCli({"--json", "measure", "--load", "1.2", "--every", "1", "--count", "2"});
    ASSERT_EQ(measure.exitCode, 0) << measure.err;
    EXPECT_THAT(measure.err, HasSubstr("--every 1 is shorter than the load time (1.2 s): each measurement "
                                       "starts when the previous one is read out"));
    // The two measurements, then the series' summary.
    ASSERT_EQ(measure.outLines().size(), 3u) << measure.out;
    const json summary = ParseRecord(measure.outLines()[2]);
    EXPECT_EQ(summary["event"], "summary");
    EXPECT_EQ(summary["measurements"], 2);
    EXPECT_EQ(summary["failed"], 0);
    for (const char* field : {"min_c", "max_c", "mean_c"})
        EXPECT_EQ(summary[field], 21.5) << field;
    MeasurementStore store;
    ASSERT_TRUE(store.Open(MeasurementStore::DefaultPath()).Ok());
    std::vector<MeasurementRecord> stored;
    ASSERT_TRUE(store.Records(stored).Ok());
    ASSERT_EQ(stored.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const json record = ParseRecord(measure.outLines()[i]);
        EXPECT_EQ(record["event"], "measurement");
        EXPECT_EQ(record["index"], i + 1);
        EXPECT_EQ(record["uid"], "E03E48201A2B3C4D");
        EXPECT_EQ(record["temperature_c"], 21.5);
        EXPECT_EQ(record["load_time_ms"], 1200);
        EXPECT_TRUE(record["failure"].is_null());
        EXPECT_EQ(record["record_id"], stored[i].id);
        EXPECT_EQ(record["time"], stored[i].time);
        EXPECT_EQ(stored[i].celsius, 21.5);
        EXPECT_EQ(stored[i].reader, "TORVEXA RKA");
        EXPECT_EQ(stored[i].port, "COM3");
    }
    // The series ends with the field off and the link closed.
    const std::vector<std::string> commands = sim.receivedCommands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], cmd::kFieldOff);
    EXPECT_EQ(commands.back(), cmd::kReleaseReader);

    // Two runs into one named session; the listing says what made each session.
    for (int run = 0; run < 2; ++run) {
        const CliResult named = RunCli({"measure", "--load", "1.2", "--session", "oven 2"});
        ASSERT_EQ(named.exitCode, 0) << named.err;
    }
    const CliResult list = RunCli({"--json", "history", "list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    ASSERT_EQ(list.outLines().size(), 2u) << list.out;
    const json series = ParseRecord(list.outLines()[0]);
    const json oven = ParseRecord(list.outLines()[1]);
    for (const json& session : {series, oven}) {
        EXPECT_EQ(session["program"], "cli");
        EXPECT_EQ(session["port"], "COM3");
        EXPECT_EQ(session["reader"], "TORVEXA RKA");
        EXPECT_EQ(session["readers"], json::array({"TORVEXA RKA"}));
    }
    EXPECT_TRUE(series["name"].is_null());
    EXPECT_EQ(oven["name"], "oven 2");
    EXPECT_EQ(oven["count"], 2);
    const CliResult badName = RunCli({"measure", "--session", "line\nbreak"});
    EXPECT_EQ(badName.exitCode, 2);
    EXPECT_THAT(badName.err, HasSubstr("not a session name: it holds a control character"));
    EXPECT_EQ(RunCli({"measure", "--session", "x", "--no-store"}).exitCode, 2);
}

// A reader that answers a bank read "done" with data short or not hex: the measurement is printed and
// stored as the failed step, never as a temperature, and the run ends as a reader error.
TEST_F(CliTest, AMeasurementWhoseReadIsMalformedIsStoredAsItsFailureAndExitsWithAReaderError) {
    const struct {
        const char* fault;
        const char* failure;
    } cases[] = {
        {"fault short@1C 10", "Reading MONDAT Bank - Error"},
        {"fault badhex@00 10", "Reading UID Bank - Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        SimProcess& sim = StartSim({"--temp", "21.5", "--min-load-ms", "100"});
        const std::string history = (scratch_ / (std::string(c.fault) + ".sqlite3")).string();
        EXPECT_THAT(sim.control(c.fault), HasSubstr("OK"));
        const CliResult run = RunCli({"--json", "measure", "--load", "0.2", "--store", history});
        EXPECT_EQ(run.exitCode, 5) << run.err;
        EXPECT_THAT(run.err, HasSubstr(std::string(c.failure) + ": reader error"));
        ASSERT_EQ(run.outLines().size(), 2u) << run.out;
        const json measurement = ParseRecord(run.outLines()[0]);
        EXPECT_EQ(measurement["event"], "measurement");
        EXPECT_TRUE(measurement["temperature_c"].is_null());
        EXPECT_TRUE(measurement["raw_sample"].is_null());
        EXPECT_EQ(measurement["failure"], c.failure);
        const json error = ParseRecord(run.outLines()[1]);
        EXPECT_EQ(error["event"], "error");
        EXPECT_EQ(error["exit_code"], 5);

        MeasurementStore store;
        ASSERT_TRUE(store.Open(history).Ok());
        std::vector<MeasurementRecord> stored;
        ASSERT_TRUE(store.Records(stored).Ok());
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_FALSE(stored[0].celsius.has_value());
        EXPECT_FALSE(stored[0].rawSample.has_value());
        EXPECT_EQ(stored[0].failure, c.failure);
        EXPECT_EQ(measurement["record_id"], stored[0].id);
        EXPECT_EQ(sim.receivedCommands().back(), cmd::kReleaseReader);
    }
}

// A readout whose bank read is answered short, long or not hex writes no report, no CSV and no image.
TEST_F(CliTest, AReadoutWithAMalformedBankReadWritesNothingAndExitsWithAReaderError) {
    const std::string image = (scratch_ / "tag.img").string();
    const struct {
        const char* fault;
        std::vector<std::string> args;
        const char* failure;
    } cases[] = {
        {"fault short:1@1C 10", {"read", "--report"}, "Reading MONDAT Bank - Error"},
        {"fault badhex@DC 10", {"read", "--csv"}, "Reading MONDAT Bank - Error"},
        {"fault short@1C 10", {"read", "--image", image}, "Reading MONDAT Bank - Error"},
        {"fault long@00 10", {"read", "--image", image}, "Reading UID Bank - Error"},
        {"fault short@10 10", {"--json", "read"}, "Reading MONREG Bank - Error"},
    };
    std::filesystem::create_directories(scratch_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        SimProcess& sim = StartSim({"--image", SimProcess::imagePath("full-monitor.img")});
        EXPECT_THAT(sim.control(c.fault), HasSubstr("OK"));
        const CliResult run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, 5) << run.err;
        EXPECT_THAT(run.err, HasSubstr(std::string(c.failure) + ": reader error"));
        if (c.args.front() == "--json") {
            ASSERT_EQ(run.outLines().size(), 1u) << run.out;
            EXPECT_EQ(ParseRecord(run.outLines()[0])["event"], "error");
        } else {
            EXPECT_EQ(run.out, "");
        }
        EXPECT_FALSE(std::filesystem::exists(image));
        EXPECT_EQ(sim.receivedCommands().back(), cmd::kReleaseReader);
    }
}

// An inventory answer whose UID is not 16 hex digits is no UID: nothing of it is printed.
TEST_F(CliTest, AnInventoryAnswerWithoutAHexUidPrintsNoUidAndExitsWithAReaderError) {
    for (const char* fault : {"fault baduid 10", "fault shortuid 10"}) {
        SCOPED_TRACE(fault);
        SimProcess& sim = StartSim();
        EXPECT_THAT(sim.control(fault), HasSubstr("OK"));
        const CliResult run = RunCli({"inventory"});
        EXPECT_EQ(run.exitCode, 5) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr("inventory: reader error"));
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    }
}

// A history file held by another program for a while: the measurements go on, those that cannot be
// stored are printed with a null record_id and wait; once the file is free every one is stored in order
// and the caught-up notice gives the ids of those stored late.
TEST_F(CliTest, AHistoryFileHeldForAWhileDelaysStoringButEveryMeasurementIsStoredInOrder) {
    StartSim({"--temp", "21.5"});
    {
        MeasurementStore made;
        ASSERT_TRUE(made.Open(MeasurementStore::DefaultPath()).Ok());
    }
    HeldStoreFile other(MeasurementStore::DefaultPath());
    ASSERT_TRUE(other.Held());
    CliProcess run({"--json", "measure", "--load", "1.2", "--every", "1", "--count", "3"});
    ASSERT_TRUE(run.WaitForOutLines(2, std::chrono::seconds(20)));
    other.Release();
    const CliResult result = run.Finish();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.err,
                HasSubstr("tempmon-cli: storing is behind: Cannot store the measurement in " +
                          MeasurementStore::DefaultPath() + ": another program is writing to it"));
    EXPECT_THAT(result.err, HasSubstr("tempmon-cli: storing caught up: "));

    MeasurementStore store;
    ASSERT_TRUE(store.Open(MeasurementStore::DefaultPath()).Ok());
    std::vector<MeasurementRecord> stored;
    ASSERT_TRUE(store.Records(stored).Ok());
    ASSERT_EQ(stored.size(), 3u);
    std::vector<std::string> events;
    std::map<int, int64_t> idOfIndex; // from the measurement lines and the caught-up notice
    for (const std::string& line : result.outLines()) {
        const json record = ParseRecord(line);
        events.push_back(record["event"]);
        if (record["event"] == "measurement" && !record["record_id"].is_null()) {
            idOfIndex[record["index"]] = record["record_id"];
        }
        if (record["event"] == "store_caught_up") {
            for (const json& late : record["stored"]) {
                EXPECT_EQ(idOfIndex.count(late["index"]), 0u) << line;
                idOfIndex[late["index"]] = late["record_id"];
            }
        }
    }
    ASSERT_GE(events.size(), 5u) << result.out;
    EXPECT_EQ(events[0], "store_behind") << result.out;
    EXPECT_EQ(events[1], "measurement");
    EXPECT_EQ(std::count(events.begin(), events.end(), "store_caught_up"), 1) << result.out;
    EXPECT_EQ(std::count(events.begin(), events.end(), "measurement"), 3) << result.out;
    ASSERT_EQ(idOfIndex.size(), 3u) << result.out;
    for (int index = 1; index <= 3; ++index) {
        EXPECT_EQ(idOfIndex[index], stored[index - 1].id)
            << "measurement " << index << " stored out of order";
    }
}

// What still cannot be stored when the run ends is lost: the run says how many and exits 1.
TEST_F(CliTest, AMeasurementThatCannotBeStoredByTheEndIsReportedLostAndTheRunFails) {
    StartSim({"--temp", "21.5"});
    {
        MeasurementStore made;
        ASSERT_TRUE(made.Open(MeasurementStore::DefaultPath()).Ok());
    }
    HeldStoreFile other(MeasurementStore::DefaultPath());
    ASSERT_TRUE(other.Held());
    const CliResult result = RunCli({"--json", "measure", "--load", "1.2"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string path = MeasurementStore::DefaultPath();
    EXPECT_THAT(result.err, HasSubstr("tempmon-cli: 1 measurement could not be stored in " + path +
                                      " and is lost (Cannot store the measurement in " + path +
                                      ": another program is writing to it)"));
    ASSERT_EQ(result.outLines().size(), 3u) << result.out;
    EXPECT_EQ(ParseRecord(result.outLines()[0])["event"], "store_behind");
    const json measurement = ParseRecord(result.outLines()[1]);
    EXPECT_EQ(measurement["temperature_c"], 21.5);
    EXPECT_TRUE(measurement["record_id"].is_null());
    const json error = ParseRecord(result.outLines()[2]);
    EXPECT_EQ(error["event"], "error");
    EXPECT_EQ(error["exit_code"], 1);
    EXPECT_EQ(error["lost"], 1);
    EXPECT_EQ(error["lost_indexes"], json::array({1}));
}

// A series runs until Ctrl-C; it then ends after the exchange in flight with the field off and the link
// closed, and no half measurement is printed.
TEST_F(CliTest, CtrlCEndsASeriesWithTheFieldOffAndTheLinkClosed) {
    const std::vector<std::vector<std::string>> series = {
        {"--json", "measure", "--load", "1", "--every", "1"},
        {"--json", "inventory", "--watch", "0.2"},
    };
    for (const std::vector<std::string>& args : series) {
        SCOPED_TRACE(args[1]);
        SimProcess& sim = StartSim();
        CliProcess run(args);
        ASSERT_TRUE(run.WaitForOutLines(2, std::chrono::seconds(20)));
        run.Signal(SIGINT);
        const CliResult result = run.Finish();
        EXPECT_EQ(result.exitCode, 130) << result.err;
        // A measurement series ends with its summary, of the measurements printed.
        std::vector<std::string> lines = result.outLines();
        if (args[1] == "measure") {
            ASSERT_FALSE(lines.empty());
            const json summary = ParseRecord(lines.back());
            EXPECT_EQ(summary["event"], "summary") << lines.back();
            lines.pop_back();
            EXPECT_EQ(summary["measurements"], lines.size());
        }
        for (const std::string& line : lines) {
            const json record = ParseRecord(line);
            EXPECT_TRUE(record["event"] == "measurement" ? record["temperature_c"].is_number()
                                                         : record["found"] == true)
                << line;
        }
        const std::vector<std::string> commands = sim.receivedCommands();
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[commands.size() - 2], cmd::kFieldOff);
        EXPECT_EQ(commands.back(), cmd::kReleaseReader);
    }
}

// The results of a readout are written once the reader is let go (field off with "1000", link closed):
// a script that is slow to read them, here one that reads nothing yet, never holds the reader.
TEST_F(CliTest, ReadResultsAreWrittenAfterTheReaderIsLetGo) {
    const std::vector<std::vector<std::string>> reads = {
        {"read"}, {"read", "--csv"}, {"--json", "read"}, {"--json", "read", "--report"}};
    for (const std::vector<std::string>& args : reads) {
        SCOPED_TRACE(args.back());
        SimProcess& sim = StartSim({"--image", SimProcess::imagePath("full-monitor.img")});
        CliProcess run(args, 4096); // far less than any of these results
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::vector<std::string> commands;
        while ((commands.empty() || commands.back() != cmd::kReleaseReader) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            commands = sim.receivedCommands();
        }
        EXPECT_EQ(commands.empty() ? "" : commands.back(), cmd::kReleaseReader)
            << "the results held the reader";
        const CliResult result = run.Finish();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_GT(result.out.size(), 4096u);
        EXPECT_EQ(result.out.back(), '\n');
        EXPECT_EQ(sim.receivedCommands(), commands) << "nothing sent after the results";
    }
}

// The samples as CSV and as JSON Lines are the report's table, row by row; the tag image written by
// read --image replays in the simulator as the same tag.
TEST_F(CliTest, ReadSamplesMatchTheReportRowByRowAndTheImageReplaysTheTag) {
    StartSim({"--image", SimProcess::imagePath("full-monitor.img")});
    const CliResult report = RunCli({"read"});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    struct Row {
        std::string isoMinute; // "2026-03-02T08:05"
        std::string celsius;   // "22.00"
    };
    std::vector<Row> rows;
    const std::regex rowPattern(R"(^(\d{3,}) (\d\d)\.(\d\d)\.(\d{4}) (\d\d:\d\d)\t\t\s*(-?\d+\.\d\d)$)");
    for (const std::string& line : report.outLines()) {
        std::smatch m;
        if (std::regex_match(line, m, rowPattern)) {
            rows.push_back({m[4].str() + "-" + m[3].str() + "-" + m[2].str() + "T" + m[5].str(), m[6]});
        }
    }
    ASSERT_EQ(rows.size(), 896u);

    const CliResult samples = RunCli({"--json", "read"});
    ASSERT_EQ(samples.exitCode, 0) << samples.err;
    const std::vector<std::string> lines = samples.outLines();
    ASSERT_EQ(lines.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const json sample = ParseRecord(lines[i]);
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(sample["event"], "sample");
        EXPECT_EQ(sample["uid"], "E03E48201A2B3C4D");
        EXPECT_EQ(sample["kind"], "regular");
        EXPECT_EQ(sample["record"], i / 4);
        EXPECT_EQ(sample["sample"], i % 4);
        EXPECT_EQ(sample["sample_time"].get<std::string>().substr(0, 16), rows[i].isoMinute);
        char celsius[16];
        std::snprintf(celsius, sizeof celsius, "%.2f", sample["temperature_c"].get<double>());
        EXPECT_EQ(celsius, rows[i].celsius);
        EXPECT_TRUE(sample["x_pf"].is_null() && sample["y_raw"].is_null());
        if (HasFailure()) {
            break;
        }
    }

    const CliResult csv = RunCli({"read", "--csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    ASSERT_EQ(csv.outLines().size(), rows.size() + 1);
    EXPECT_EQ(csv.outLines()[0],
              "record,sample,kind,time,temperature_c,temperature_raw,x_pf,x_raw,y_pf,y_raw,local_time\r");
    EXPECT_THAT(csv.outLines()[1], ::testing::StartsWith("0,0,regular," + rows[0].isoMinute + ":00"));
    // For a spreadsheet: the same text behind a UTF-8 byte-order mark; never inside JSON Lines.
    const CliResult bom = RunCli({"read", "--csv", "--bom"});
    ASSERT_EQ(bom.exitCode, 0) << bom.err;
    EXPECT_EQ(bom.out, "\xEF\xBB\xBF" + csv.out);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--json", "read", "--csv", "--bom"}, {"read", "--bom"}}) {
        const CliResult refused = RunCli(args);
        EXPECT_EQ(refused.exitCode, 2) << testing::PrintToString(args);
        EXPECT_THAT(refused.err + refused.out, HasSubstr("--bom"));
        EXPECT_THAT(refused.out, Not(HasSubstr("record,sample")));
    }

    const std::string image = (scratch_ / "tag.img").string();
    std::filesystem::create_directories(scratch_);
    EXPECT_EQ(RunCli({"read", "--image", image}).exitCode, 0);
    const CliResult again = RunCli({"read", "--image", image});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_THAT(again.err, HasSubstr(image));
    StartSim({"--image", image});
    const CliResult replayed = RunCli({"read"});
    const std::regex dateLine(R"(Date:\t[^\n]*\n)");
    EXPECT_EQ(std::regex_replace(replayed.out, dateLine, ""), std::regex_replace(report.out, dateLine, ""));
}

// A reader that answers its identification with terminal escape sequences or a spreadsheet formula: the
// message names the control bytes and carries none, on standard error and in the JSON error record.
TEST_F(CliTest, AHostileReadersTextReachesTheTerminalAndJsonWithItsControlBytesByName) {
    const struct {
        const char* answer; // the identify fault's text: %XX is any byte
        const char* shown;  // the family as the message shows it
    } cases[] = {
        {"%1B[2J%1B[H-01", "[ESC][2J[ESC][H"},                           // clear the screen
        {"%1B]0;owned%07-01", "[ESC]]0;owned[BEL]"},                     // window title
        {"%1B]52;c;cm0gLXJmIH4=%07-01", "[ESC]]52;c;cm0gLXJmIH4=[BEL]"}, // clipboard: rm -rf ~
        {"%07%07%07-01", "[BEL][BEL][BEL]"},                             // bell
        {"=cmd|\"/Ccalc\"!,-01", "=cmd|\"/Ccalc\"!,"},                   // printable: as it is
        {"%C2%9B2J%9D-01", "\xC3\x82\xE2\x80\xBA"
                           "2J\xEF\xBF\xBD"}, // C1 controls as UTF-8: never sent on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        StartSim();
        for (const bool asJson : {false, true}) {
            ASSERT_THAT(sim_->control(std::string("fault identify:") + c.answer), HasSubstr("OK"));
            std::vector<std::string> args = {"--port", "COM3", "scan"};
            if (asJson) {
                args.insert(args.begin(), "--json");
            }
            const CliResult result = RunCli(args);
            EXPECT_EQ(result.exitCode, 3) << result.err;
            EXPECT_THAT(result.err, HasSubstr(std::string("answered as family \"") + c.shown + "\""));
            for (const std::string& text : {result.out, result.err}) {
                EXPECT_EQ(text.find_first_of(std::string("\x1b\x07\x9b\x9d\r", 5)), std::string::npos)
                    << text;
                EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos) << text;
            }
            if (asJson) {
                ASSERT_EQ(result.outLines().size(), 1u) << result.out;
                EXPECT_THAT(result.out, Not(HasSubstr("\\u00")));
                const json record = ParseRecord(result.outLines()[0]);
                EXPECT_EQ(record["event"], "error");
                EXPECT_THAT(record["message"].get<std::string>(), HasSubstr(c.shown));
            }
        }
    }
}

// A known family with control bytes in its model: the console line of the connect names them too.
TEST_F(CliTest, TheConnectedReadersModelReachesTheConsoleWithItsControlBytesByName) {
    StartSim();
    ASSERT_THAT(sim_->control("fault identify:RKB%1B]0;%07"), HasSubstr("OK"));
    const CliResult console = RunCli({"--port", "COM3", "console"});
    EXPECT_EQ(console.exitCode, 0) << console.err;
    EXPECT_THAT(console.out, HasSubstr("Connected Reader: RKB[ESC]]0\n"));
    EXPECT_THAT(console.out, HasSubstr("RX << ARKB[ESC]]0;[BEL]\n"));
    EXPECT_EQ(console.out.find_first_of("\x1b\x07"), std::string::npos) << console.out;
}

// read --image writes only a regular file (or standard output with "-"): whatever else is at the path
// stays as it was, and the run fails with exit 1 and the reason.
TEST_F(CliTest, ReadImageRefusesTargetsThatAreNoRegularFileAndWritesToStandardOutputWithADash) {
    StartSim();
    std::filesystem::create_directories(scratch_);
    const std::string written = (scratch_ / "written.img").string();
    ASSERT_EQ(RunCli({"read", "--image", written}).exitCode, 0);
    std::ifstream file(written);
    const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(image.empty());

    for (const std::vector<std::string>& dash :
         {std::vector<std::string>{"read", "--image", "-"},
          std::vector<std::string>{"--json", "read", "--image", "-"}}) {
        const CliResult toStdout = RunCli(dash);
        EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
        EXPECT_EQ(toStdout.out, image);
    }
    EXPECT_FALSE(std::filesystem::exists("-"));

    const std::filesystem::path pipe = scratch_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // /dev/null is only reached through this link; the program must refuse it before writing anything.
    const std::filesystem::path null = scratch_ / "null";
    std::filesystem::create_symlink("/dev/null", null);
    const std::filesystem::path dangling = scratch_ / "dangling";
    std::filesystem::create_symlink(scratch_ / "nowhere.img", dangling);
    const struct {
        std::filesystem::path target;
        std::string reason;
        std::filesystem::file_type kind; // what is there afterwards
    } cases[] = {
        {pipe, "it is a named pipe (FIFO), not a regular file", std::filesystem::file_type::fifo},
        {null, "it is a symbolic link to /dev/null, which is a character device, not a regular file",
         std::filesystem::file_type::symlink},
        {dangling, "which does not exist", std::filesystem::file_type::symlink},
        {scratch_, "it is a folder", std::filesystem::file_type::directory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.string());
        const CliResult refused = RunCli({"read", "--image", c.target.string(), "--overwrite"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_THAT(refused.err, HasSubstr("Cannot write " + c.target.string() + ": "));
        EXPECT_THAT(refused.err, HasSubstr(c.reason));
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(std::filesystem::symlink_status(c.target).type(), c.kind);
    }
    EXPECT_EQ(std::filesystem::status("/dev/null").type(), std::filesystem::file_type::character);

    // A private image replaced through a link stays private and linked.
    const std::filesystem::path linked = scratch_ / "linked.img";
    std::filesystem::permissions(written,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(written, linked);
    const CliResult replaced = RunCli({"read", "--image", linked.string(), "--overwrite"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(std::filesystem::symlink_status(linked).type(), std::filesystem::file_type::symlink);
    EXPECT_EQ(std::filesystem::status(written).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Waits until the simulator has received the command; false after ten seconds.
bool WaitForCommand(const SimProcess& sim, const std::string& command) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const std::vector<std::string> commands = sim.receivedCommands();
        if (std::find(commands.begin(), commands.end(), command) != commands.end()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<json> Records(const CliResult& result) {
    std::vector<json> records;
    for (const std::string& line : result.outLines()) {
        records.push_back(ParseRecord(line));
    }
    return records;
}

size_t CountEvents(const std::vector<json>& records, const std::string& event) {
    return static_cast<size_t>(
        std::count_if(records.begin(), records.end(), [&](const json& r) { return r["event"] == event; }));
}

// The reader's device goes for good (terminal closed, its link removed) while a single operation runs:
// the operation ends with exit 3 and says the reader was lost, never that no tag answered.
TEST_F(CliTest, AReaderGoneDuringASingleOperationIsLostWithExitThreeAndNeverNoTag) {
    const std::vector<std::vector<std::string>> operations = {
        {"inventory"},           {"--json", "inventory"},
        {"--json", "configure"}, {"--json", "measure", "--load", "1"},
        {"--json", "read"},
    };
    std::filesystem::create_directories(scratch_);
    for (const std::vector<std::string>& args : operations) {
        SCOPED_TRACE(::testing::PrintToString(args));
        SimProcess& sim = StartSim({"--link", (scratch_ / "usb-Sim_Reader-if00-port0").string()});
        // Answers come late, so the simulator is gone before the field-on command is answered.
        ASSERT_THAT(sim.control("fault delay:200 1000"), HasSubstr("OK"));
        CliProcess run(args);
        ASSERT_TRUE(WaitForCommand(sim, cmd::kFieldOn));
        sim_.reset();
        const CliResult result = run.Finish();
        EXPECT_EQ(result.exitCode, 3) << result.err;
        EXPECT_THAT(result.err, HasSubstr("reader lost on COM3 ("));
        EXPECT_THAT(result.err, Not(HasSubstr("no tag")));
        if (args[0] != "--json") {
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            continue;
        }
        const std::vector<json> records = Records(result);
        ASSERT_GE(records.size(), 2u) << result.out;
        const json& lost = records[records.size() - 2];
        EXPECT_EQ(lost["event"], "reader_lost") << result.out;
        EXPECT_EQ(lost["port"], "COM3");
        EXPECT_EQ(records.back()["event"], "error");
        EXPECT_EQ(records.back()["exit_code"], 3);
        for (const json& record : records) {
            EXPECT_NE(record["event"], "inventory") << record;
            if (record["event"] == "measurement") {
                EXPECT_EQ(record["failure"], "Reader lost") << record;
            }
        }
    }
}

// inventory --watch with the reader gone for good: one lost record instead of a "Not Found" a tick, then
// the reader found again by its link name once a simulator answers there again.
TEST_F(CliTest, WatchedInventorySaysOnceThatTheReaderIsLostAndWhenItIsBack) {
    std::filesystem::create_directories(scratch_);
    const std::string link = (scratch_ / "usb-Sim_Reader-if00-port0").string();
    StartSim({"--link", link});
    CliProcess run({"--json", "-v", "inventory", "--watch", "0.2"});
    ASSERT_TRUE(run.WaitForOutLines(1, std::chrono::seconds(20)));
    sim_.reset();
    ASSERT_TRUE(run.WaitForOutLines(2, std::chrono::seconds(10)));
    // Gone for a while: three tries to reopen it (the session's console on standard error) before it is
    // back.
    ASSERT_TRUE(run.WaitUntil(
        [](const CliResult& sofar) {
            size_t tries = 0;
            for (size_t at = sofar.err.find("Reconnect "); at != std::string::npos;
                 at = sofar.err.find("Reconnect ", at + 1)) {
                ++tries;
            }
            return tries >= 3;
        },
        std::chrono::seconds(10)));
    SimProcess& back = StartSim({"--link", link});
    ASSERT_TRUE(run.WaitForOutLines(4, std::chrono::seconds(20)));
    run.Signal(SIGINT);
    const CliResult result = run.Finish();
    EXPECT_EQ(result.exitCode, 130) << result.err;
    const std::vector<json> records = Records(result);
    ASSERT_GE(records.size(), 4u) << result.out;
    EXPECT_EQ(records[0]["found"], true);
    EXPECT_EQ(records[1]["event"], "reader_lost");
    EXPECT_EQ(records[1]["port"], "COM3");
    EXPECT_EQ(records[1]["retry_ms"], 200);
    EXPECT_EQ(records[2]["event"], "reader_back");
    EXPECT_EQ(records[2]["reader"], "TORVEXA RKA");
    for (size_t i = 3; i < records.size(); ++i) {
        EXPECT_EQ(records[i]["found"], true) << records[i];
    }
    EXPECT_EQ(CountEvents(records, "reader_lost"), 1u);
    // The reader that came back was set up as at the start before its first inventory.
    const std::vector<std::string> commands = back.receivedCommands();
    ASSERT_GE(commands.size(), 6u);
    EXPECT_EQ(commands[0], cmd::kResetReader);
    EXPECT_EQ(commands[4], "1c31030001");
    EXPECT_EQ(commands[5], cmd::kFieldOn);
}

// A measurement series whose reader goes for good stores each measurement due meanwhile as "Reader lost",
// says once that the reader is lost, and ends with exit 3 as the reader is still gone.
TEST_F(CliTest, MeasurementSeriesStoresReaderLostWhileTheReaderIsGone) {
    StartSim({"--temp", "21.5"});
    CliProcess run({"--json", "measure", "--load", "1", "--every", "1.5", "--count", "3"});
    ASSERT_TRUE(run.WaitForOutLines(1, std::chrono::seconds(20)));
    sim_.reset();
    const CliResult result = run.Finish();
    EXPECT_EQ(result.exitCode, 3) << result.err;
    const std::vector<json> records = Records(result);
    ASSERT_EQ(records.size(), 6u) << result.out;
    EXPECT_EQ(records[0]["temperature_c"], 21.5);
    EXPECT_EQ(records[1]["failure"], "Reader lost");
    EXPECT_EQ(records[2]["event"], "reader_lost");
    EXPECT_EQ(records[3]["failure"], "Reader lost");
    EXPECT_EQ(records[3]["index"], 3);
    EXPECT_EQ(records[4]["event"], "summary");
    EXPECT_EQ(records[4]["measurements"], 3);
    EXPECT_EQ(records[4]["failed"], 2);
    EXPECT_EQ(records[4]["mean_c"], 21.5);
    EXPECT_EQ(records[5]["event"], "error");
    EXPECT_EQ(records[5]["exit_code"], 3);
    EXPECT_EQ(records[5]["port"], "COM3");

    MeasurementStore store;
    ASSERT_TRUE(store.Open(MeasurementStore::DefaultPath()).Ok());
    std::vector<MeasurementRecord> stored;
    ASSERT_TRUE(store.Records(stored).Ok());
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].celsius, 21.5);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_FALSE(stored[i].celsius) << i;
        EXPECT_EQ(stored[i].failure, "Reader lost") << i;
    }
}

// Several readers in one series, in text: each line names its reader's port after the time; a reader that
// cannot be opened is told and does not stop the others, and makes the run exit 3. Each reader's
// measurements are a session of their own in the one history file.
TEST_F(CliTest, ASeriesOfSeveralReadersNamesThePortOnEachLineAndAMissingReaderMakesItExitThree) {
    StartSim({"--temp", "21.5"});
    SimProcess second({"--temp", "23"});
    second.mapToCom(4);
    const CliResult result = RunCli({"measure", "--port", "COM3", "--port", "COM5", "--port", "COM4",
                                     "--load", "1", "--every", "1", "--count", "2"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_THAT(result.err, HasSubstr("missing-com5 does not exist"));
    EXPECT_THAT(result.err, HasSubstr("series on COM3: 2 measurements, 0 failed"));
    EXPECT_THAT(result.err, HasSubstr("series on COM4: 2 measurements, 0 failed"));
    const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d  (COM3   21\.50|COM4   23\.00) )"
                          "\u00b0"
                          "C  E03E48201A2B3C4D");
    std::map<std::string, int> lines;
    for (const std::string& text : result.outLines()) {
        EXPECT_TRUE(std::regex_match(text, line)) << text;
        ++lines[text.substr(27, 4)];
    }
    EXPECT_EQ(lines, (std::map<std::string, int>{{"COM3", 2}, {"COM4", 2}})) << result.out;

    MeasurementStore store;
    ASSERT_TRUE(store.Open(MeasurementStore::DefaultPath()).Ok());
    std::vector<MeasurementRecord> stored;
    ASSERT_TRUE(store.Records(stored).Ok());
    ASSERT_EQ(stored.size(), 4u);
    std::map<std::string, std::set<int64_t>> sessions;
    for (const MeasurementRecord& record : stored) {
        sessions[record.port].insert(record.session);
    }
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions["COM3"].size(), 1u);
    EXPECT_EQ(sessions["COM4"].size(), 1u);
    EXPECT_NE(*sessions["COM3"].begin(), *sessions["COM4"].begin());
}

// A watched inventory of two readers: each line names its port after the time, so does each console line
// of -v, and Ctrl-C lets both readers go with their field off.
TEST_F(CliTest, AWatchedInventoryOfTwoReadersNamesThePortOnEachLineAndCtrlCLetsBothGo) {
    SimProcess& first = StartSim();
    SimProcess second;
    second.mapToCom(4);
    CliProcess run({"-v", "inventory", "--watch", "0.2", "--port", "COM3", "--port", "COM4"});
    auto count = [](const CliResult& sofar, const std::string& port) {
        const std::string out = sofar.out;
        size_t found = 0;
        for (size_t at = out.find("  " + port + "  UID "); at != std::string::npos;
             at = out.find("  " + port + "  UID ", at + 1)) {
            ++found;
        }
        return found;
    };
    ASSERT_TRUE(run.WaitUntil(
        [&](const CliResult& sofar) { return count(sofar, "COM3") >= 2 && count(sofar, "COM4") >= 2; },
        std::chrono::seconds(20)));
    run.Signal(SIGINT);
    const CliResult result = run.FinishWithin(std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, 130) << result.err;
    const std::regex line(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d  COM[34]  UID E03E48201A2B3C4D  AFI 01  DSFID 00)");
    for (const std::string& text : result.outLines()) {
        EXPECT_TRUE(std::regex_match(text, line)) << text;
    }
    EXPECT_THAT(result.err, HasSubstr("COM3: TX >> "));
    EXPECT_THAT(result.err, HasSubstr("COM4: RX << "));
    for (const SimProcess* sim : {&first, &second}) {
        const std::vector<std::string> commands = sim->receivedCommands();
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[commands.size() - 2], cmd::kFieldOff);
        EXPECT_EQ(commands.back(), cmd::kReleaseReader);
    }
}

// A series says what happens while it waits: each retry of a reader that answers garbled or not at all is
// a warning on standard error (a retry record in JSON), a watched inventory's lines carry their time, and a
// measurement series ends with its summary.
TEST_F(CliTest, ASeriesWarnsOfEachRetryCarriesTheTimeAndEndsWithItsSummary) {
    const struct {
        std::vector<std::string> args;
        const char* fault;
        const char* warning;
        size_t lines; // on standard output before the run ends
    } cases[] = {
        {{"measure", "--load", "1", "--every", "1.5", "--count", "2"},
         "fault silent 1",
         "no answer from the reader in 6 s to ",
         2},
        {{"inventory", "--watch", "0.2"}, "fault badbcc 1", "reader error 105 ", 3},
    };
    const std::regex inventoryLine(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d  UID E03E48201A2B3C4D  AFI 01  DSFID 00)");
    const std::regex measurementLine(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d   21\.50 )"
                                     "\u00b0"
                                     "C  E03E48201A2B3C4D");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        SimProcess& sim = StartSim({"--temp", "21.5"});
        CliProcess run(c.args);
        ASSERT_TRUE(run.WaitForOutLines(1, std::chrono::seconds(20)));
        ASSERT_THAT(sim.control(c.fault), HasSubstr("OK"));
        ASSERT_TRUE(run.WaitForOutLines(c.lines, std::chrono::seconds(30)));
        if (c.args[0] == "inventory")
            run.Signal(SIGINT);
        const CliResult result = run.Finish();
        EXPECT_EQ(result.exitCode, c.args[0] == "inventory" ? 130 : 0) << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.warning));
        EXPECT_THAT(result.err, HasSubstr(" on COM3 (try 1 of "));
        EXPECT_THAT(result.err, HasSubstr("); trying again\n"));
        for (const std::string& line : result.outLines())
            EXPECT_TRUE(std::regex_match(line, c.args[0] == "inventory" ? inventoryLine : measurementLine))
                << line;
        if (c.args[0] == "measure") {
            EXPECT_THAT(result.err,
                        HasSubstr("tempmon-cli: series: 2 measurements, 0 failed; min 21.50 \u00b0C, "
                                  "max 21.50 \u00b0C, mean 21.50 \u00b0C\n"));
        }
    }

    // In JSON each retry is a record that says which try of which command failed, and why.
    StartSim();
    CliProcess run({"--json", "inventory", "--watch", "0.2"});
    ASSERT_TRUE(run.WaitForOutLines(1, std::chrono::seconds(20)));
    ASSERT_THAT(sim_->control("fault badbcc 1"), HasSubstr("OK"));
    ASSERT_TRUE(
        run.WaitUntil([](const CliResult& sofar) { return sofar.out.find("\"retry\"") != std::string::npos; },
                      std::chrono::seconds(10)));
    run.Signal(SIGINT);
    const std::vector<json> records = Records(run.Finish());
    const auto retry = std::find_if(records.begin(), records.end(),
                                    [](const json& record) { return record["event"] == "retry"; });
    ASSERT_NE(retry, records.end());
    EXPECT_EQ((*retry)["command"], "4C16n");
    EXPECT_EQ((*retry)["try"], 1);
    EXPECT_EQ((*retry)["tries"], 2) << "a watched inventory tries twice";
    EXPECT_EQ((*retry)["status"], 105);
    EXPECT_EQ((*retry)["port"], "COM3");
}

} // namespace
