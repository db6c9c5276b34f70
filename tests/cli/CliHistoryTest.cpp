// tempmon-cli history against a history file made by the program's own store code: the session list,
// the CSV (byte for byte the window's export) and JSON Lines, time ranges, and the failures that must not
// look like an empty history.

#include "CliProcess.h"
#include "HistoryCsv.h"
#include "MeasurementStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using nlohmann::json;
using ::testing::HasSubstr;

namespace {

constexpr int64_t kStart = 1772438400; // 2026-03-02T08:00:00Z

// Gives each test a scratch directory and points the program's history variable at a file in it,
// so that runs without --store read what MakeHistory wrote there. The expected record and session
// numbers below all rest on the layout MakeHistory produces in a fresh file.
class CliHistoryTest : public ::testing::Test {
protected:
    // The path and the time zone are set in the test's environment before a run starts. With TZ
    // fixed at UTC, local_time and times given without an offset mean the same on every machine.
    // The history file itself is not made here; that is left to MakeHistory.
    void SetUp() override {
        scratch_ = SealedScratch("tempmon-cli-history");
        std::filesystem::create_directories(scratch_);
        path_ = (scratch_ / "history.sqlite3").string();
        ::setenv(MeasurementStore::kPathVariable, path_.c_str(), 1);
        ::setenv("TZ", "UTC0", 1);
    }
    // Removes the databases, the exported CSV files and whatever else a test put into the
    // directory.
    void TearDown() override { std::filesystem::remove_all(scratch_); }

    // Two sessions: three records at one-hour steps from two readers, then two with a failure.
    void MakeHistory(const std::string& path) {
        // Each pass opens a store of its own, and what it appends becomes one session. Records are
        // numbered on across sessions: 1 to 3 lie at 08:00, 09:00 and 10:00 on 2 March, 4 and 5 at
        // 08:00 and 09:00 on 3 March. A failed ASSERT leaves this helper but not the calling test,
        // which then goes on with an incomplete file.
        for (int run = 0; run < 2; ++run) {
            MeasurementStore store;
            ASSERT_TRUE(store.Open(path));
            store.SetProgram(run == 0 ? "cli" : "window");
            if (run == 0) {
                // The second session stays unnamed on purpose: the list test expects its name to
                // be empty in text and null in JSON.
                ASSERT_TRUE(store.NameSession("chamber A"));
            }
            // 3 - run gives three records in the first session and two in the second.
            for (int i = 0; i < 3 - run; ++i) {
                MeasurementRecord record;
                record.unixTime = kStart + run * 86400 + i * 3600;
                record.tagUid = "E03E48201A2B3C4D";
                // Record 5, the last one, is the failed measurement. Temperature and raw sample
                // are left unset, which the export has to show as null and not as zero.
                if (run == 1 && i == 1) {
                    record.failure = "Bat Error";
                } else {
                    record.celsius = 20.5 + i;
                    record.rawSample = 120 + i;
                }
                record.loadTimeMs = 3000;
                // i reaches 2 only in the first session, so that one has two readers, RKB and RKC,
                // while the second has RKB alone.
                record.reader = i == 2 ? "RKC" : "RKB";
                record.port = i == 2 ? "COM7" : "COM6";
                ASSERT_TRUE(store.Append(record));
            }
        }
    }

    std::filesystem::path scratch_;
    std::string path_;
};

// Binary mode keeps line ends as they are, which a byte-for-byte comparison needs. A file that
// cannot be opened yields an empty string, not an error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

// The expected CSV is not written out here but produced by HistoryCsv::Export from the same file,
// so the test holds the command to that code and not to a fixed text. JSON Lines are checked by
// record number.
TEST_F(CliHistoryTest, ExportWritesTheWindowsCsvForEveryRangeAndJsonLinesAlike) {
    MakeHistory(path_);
    {
        // The inner block destroys this store before tempmon-cli opens the same file.
        MeasurementStore store;
        ASSERT_TRUE(store.Open(path_));
        ASSERT_TRUE(HistoryCsv::Export(store, MeasurementStore::kAllSessions, (scratch_ / "all.csv").string(),
                                       false));
        ASSERT_TRUE(HistoryCsv::Export(store, 2, (scratch_ / "second.csv").string(), false));
    }
    const CliResult all = RunCli({"history", "export"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.out, ReadAll((scratch_ / "all.csv").string()));
    const CliResult second = RunCli({"history", "export", "--session", "2"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, ReadAll((scratch_ / "second.csv").string()));
    const CliResult bom = RunCli({"history", "export", "--session", "2", "--bom"});
    EXPECT_EQ(bom.exitCode, 0) << bom.err;
    // --bom puts the three bytes of the UTF-8 byte order mark in front and changes nothing else.
    EXPECT_EQ(bom.out, "\xEF\xBB\xBF" + second.out);
    // The mark belongs to the CSV. Combined with --json it is bad usage, and no record may have
    // been written by the time it is refused.
    const CliResult bomInJson = RunCli({"--json", "history", "export", "--bom"});
    EXPECT_EQ(bomInJson.exitCode, 2);
    ASSERT_EQ(bomInJson.outLines().size(), 1u) << "the error record alone: " << bomInJson.out;
    EXPECT_EQ(json::parse(bomInJson.outLines()[0])["event"], "error");

    struct Case {
        std::vector<std::string> args;
        std::vector<int64_t> records;
    };
    // Both ends of a range are inclusive: --since 09:00Z keeps record 2, and --until 10:00+01:00,
    // which is 09:00Z, keeps records 1 and 2. A session and a range narrow each other: session 1
    // from 09:30 leaves record 3, taken at 10:00.
    const Case cases[] = {
        {{"--since", "2026-03-02T09:00:00Z"}, {2, 3, 4, 5}},
        {{"--until", "2026-03-02T10:00+01:00"}, {1, 2}},
        {{"--since", "2026-03-03", "--until", "2026-03-03T08:00:00"}, {4}},
        {{"--session", "1", "--since", "2026-03-02T09:30:00+00:00"}, {3}},
        {{"--session", "chamber A", "--until", "2026-03-02T09:00:00+00:00"}, {1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--json", "history", "export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<int64_t> records;
        for (const std::string& line : run.outLines()) {
            const json record = json::parse(line);
            records.push_back(record["record"].get<int64_t>());
            // A record has either a failure or a temperature. Comparing the two answers catches
            // both a record with both and a record with neither.
            EXPECT_EQ(record["failure"].is_null(), record["temperature_c"].is_number()) << line;
        }
        EXPECT_EQ(records, c.records) << testing::PrintToString(c.args);
    }
    // Session 2 holds records 4 and 5, so the second line is the failed one.
    const CliResult failed = RunCli({"--json", "history", "export", "--session", "2"});
    ASSERT_EQ(failed.outLines().size(), 2u);
    const json bat = json::parse(failed.outLines()[1]);
    EXPECT_EQ(bat["failure"], "Bat Error");
    EXPECT_TRUE(bat["raw_sample"].is_null());
    // kStart plus one day and one hour. "time" carries its offset, while "local_time" below has
    // none and depends on TZ.
    EXPECT_EQ(bat["time"], "2026-03-03T09:00:00+00:00");
    EXPECT_EQ(bat["reader"], "RKB");
    EXPECT_EQ(bat["port"], "COM6");
    EXPECT_EQ(bat["local_time"], "2026-03-03 09:00:00");
}

TEST_F(CliHistoryTest, ListNamesEverySessionWithItsCountTimesReadersAndTags) {
    MakeHistory(path_);
    const CliResult text = RunCli({"history", "list"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // The header line plus one line for each session.
    ASSERT_EQ(text.outLines().size(), 3u) << text.out;
    EXPECT_EQ(text.outLines()[0],
              "session\tstarted\tcount\tfirst\tlast\treaders\ttags\tprogram\tport\treader\tname");
    // The match begins at the count, leaving out the session number and the start time before it.
    // Several readers are joined by a comma, while the later port and reader columns hold one
    // value each, here COM6 and RKB.
    EXPECT_THAT(text.outLines()[1], HasSubstr("\t3\t2026-03-02T08:00:00+00:00\t2026-03-02T10:00:00+00:00\t"
                                              "RKB,RKC\tE03E48201A2B3C4D\tcli\tCOM6\tRKB\tchamber A"));
    // The trailing tab is the empty name column: the row keeps its full number of columns for a
    // session without a name.
    EXPECT_THAT(text.outLines()[2], ::testing::EndsWith("\tRKB\tE03E48201A2B3C4D\twindow\tCOM6\tRKB\t"));
    const CliResult records = RunCli({"history", "list", "--json"});
    EXPECT_EQ(records.exitCode, 0) << records.err;
    ASSERT_EQ(records.outLines().size(), 2u) << records.out;
    const json second = json::parse(records.outLines()[1]);
    EXPECT_EQ(second["session"], 2);
    EXPECT_EQ(second["count"], 2);
    EXPECT_EQ(second["first"], "2026-03-03T08:00:00+00:00");
    EXPECT_EQ(second["last"], "2026-03-03T09:00:00+00:00");
    // JSON gives readers and tags as arrays, even with a single entry, where the text list joins
    // them with commas.
    EXPECT_EQ(second["readers"], json::array({"RKB"}));
    EXPECT_EQ(second["tags"], json::array({"E03E48201A2B3C4D"}));
    EXPECT_EQ(second["program"], "window");
    EXPECT_EQ(second["port"], "COM6");
    EXPECT_EQ(second["reader"], "RKB");
    EXPECT_TRUE(second["name"].is_null());
    EXPECT_EQ(json::parse(records.outLines()[0])["name"], "chamber A");

    // --store reads another file than the one the environment names.
    const std::string other = (scratch_ / "other.sqlite3").string();
    // The variable is removed before the run, so the file can be found through --store alone.
    // SetUp puts the variable back for the next test.
    MakeHistory(other);
    ::unsetenv(MeasurementStore::kPathVariable);
    const CliResult byOption = RunCli({"history", "--store", other, "list"});
    EXPECT_EQ(byOption.exitCode, 0) << byOption.err;
    EXPECT_EQ(byOption.outLines().size(), 3u);
}

// Two kinds of failure are kept apart: arguments that make no sense end with 2, a file that is
// missing or is no history ends with 1. In both, standard output stays empty, without even a CSV
// header.
TEST_F(CliHistoryTest, BadTimesAreUsageErrorsAndAMissingOrForeignFileIsAFailureWithItsReason) {
    MakeHistory(path_);
    const std::string foreign = (scratch_ / "notes.txt").string();
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // program reads it.
    std::ofstream(foreign) << "not a database, but long enough to be read as one by SQLite............\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        // A part of standard error, not the whole of it: enough to show that the reason was given.
        const char* message;
    };
    // The times fail in different ways: no date at all, 29 February in 2026, which is no leap
    // year, hour 24, and a valid time with letters behind it, which must not be accepted up to the
    // point where it stops making sense.
    const Case cases[] = {
        {"a time that is no date", {"history", "export", "--since", "yesterday"}, 2, "ISO 8601"},
        {"a day that does not exist", {"history", "export", "--until", "2026-02-29"}, 2, "ISO 8601"},
        {"an hour out of range", {"history", "export", "--since", "2026-03-02T24:00"}, 2, "ISO 8601"},
        {"trailing text", {"history", "export", "--since", "2026-03-02T08:00:00Zulu"}, 2, "ISO 8601"},
        {"no history command", {"history"}, 2, "usage: tempmon-cli"},
        {"a session name no session has", {"history", "export", "--session", "x"}, 2, "--session"},
        {"a missing file",
         {"history", "--store", (scratch_ / "none.sqlite3").string(), "list"},
         1,
         "No such file or directory"},
        {"not a measurement file", {"history", "--store", foreign, "export"}, 1, "notes.txt"},
    };
    for (const Case& c : cases) {
        const CliResult run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "none.sqlite3")) << "a listing never makes a file";
}

// --session takes a number or a name; digits alone are a number even where a session is named so. A
// session the file does not hold ends with a usage error that says what it holds, in text and JSON alike,
// and never with an export (not even the CSV's header line) that looks like an empty session.
TEST_F(CliHistoryTest, ASessionIsChosenByNumberOrNameAndOneTheFileLacksIsAUsageErrorNotAnEmptyExport) {
    MakeHistory(path_);
    // The names are digits on purpose. "1" is also the number of an existing session, while no
    // session has the number 7. The two sessions add records 6 and 7.
    for (const char* name : {"1", "7"}) { // sessions 3 and 4
        MeasurementStore store;
        ASSERT_TRUE(store.Open(path_));
        ASSERT_TRUE(store.NameSession(name));
        MeasurementRecord record;
        record.unixTime = kStart + 3 * 86400;
        record.tagUid = "E03E48201A2B3C4D";
        record.celsius = 19.0;
        record.loadTimeMs = 3000;
        record.reader = "RKB";
        record.port = "COM6";
        ASSERT_TRUE(store.Append(record));
    }
    struct Case {
        std::string session;
        int exitCode;
        std::vector<int64_t> records;
        std::string err; // the whole message on standard error, or a part of it for usage errors
    };
    const std::string inFile = " in " + path_;
    // Digits are read as a number, so "002" is session 2, and twenty nines, more than 64 bits
    // hold, are still a number no session has. A space in front makes " 2" a name, and names heed
    // case. Choosing "1" succeeds but mentions the session of that name on standard error; "7"
    // fails and points to session 4.
    const Case cases[] = {
        {"chamber A", 0, {1, 2, 3}, ""},
        {"2", 0, {4, 5}, ""},
        {"002", 0, {4, 5}, ""},
        {"1",
         0,
         {1, 2, 3},
         "tempmon-cli: Exporting session 1 by its number; session 3 is called \"1\": give --session 3 for "
         "that one\n"},
        {"3", 0, {6}, ""},
        {"7",
         2,
         {},
         "tempmon-cli: --session 7: no session of that number" + inFile +
             "; session 4 is called \"7\" (give --session 4)\n"},
        {"9",
         2,
         {},
         "tempmon-cli: --session 9: no session of that number" + inFile +
             ", which holds 4 sessions, 1 to 4; \"tempmon-cli history list\" shows them with their names\n"},
        {"0", 2, {}, "tempmon-cli: --session 0: no session of that number" + inFile + ", which holds 4"},
        {"99999999999999999999", 2, {}, "no session of that number" + inFile},
        {"chamber C",
         2,
         {},
         "tempmon-cli: --session \"chamber C\": no session of that name" + inFile +
             ", which holds 4 sessions, 1 to 4; \"tempmon-cli history list\" shows them with their names\n"},
        {"Chamber A", 2, {}, "--session \"Chamber A\": no session of that name"},
        {" 2", 2, {}, "--session \" 2\": no session of that name"},
        {"", 2, {}, "not a session number or name: it is empty"},
        {"tab\there", 2, {}, "not a session number or name: it holds a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("--session \"" + c.session + "\"");
        const CliResult text = RunCli({"history", "export", "--session", c.session});
        EXPECT_EQ(text.exitCode, c.exitCode) << text.err;
        // A message ending in a newline is compared whole, another is searched for as a part. The
        // exit code is tested first because back() needs a string that is not empty, and
        // successful cases may have an empty err, which then means that nothing was printed there.
        if (c.exitCode != 0 && c.err.back() != '\n') {
            EXPECT_THAT(text.err, HasSubstr(c.err));
        } else {
            EXPECT_EQ(text.err, c.err);
        }
        // An export has the CSV header and one line for each record, so "chamber A" gives 3 + 1 =
        // 4 lines. A refused session gives none.
        EXPECT_EQ(text.outLines().size(), c.exitCode == 0 ? c.records.size() + 1 : 0u) << text.out;

        const CliResult records = RunCli({"--json", "history", "export", "--session", c.session});
        EXPECT_EQ(records.exitCode, c.exitCode) << records.err;
        // A session the file lacks is an error record that names it; a text the parser refuses is an
        // error record too, as every usage error with --json.
        const bool lacking = c.err.find("no session of that") != std::string::npos;
        std::vector<int64_t> ids;
        for (const std::string& line : records.outLines()) {
            const json record = json::parse(line);
            if (c.exitCode == 0) {
                ids.push_back(record["record"].get<int64_t>());
            } else {
                EXPECT_EQ(record["event"], "error") << "the error record alone: " << line;
                EXPECT_EQ(record["exit_code"], 2);
                // Ties the two forms together: the record's message has to appear in the text run
                // as a complete end of line behind the program's prefix.
                EXPECT_THAT(text.err,
                            HasSubstr("tempmon-cli: " + record["message"].get<std::string>() + "\n"));
                if (lacking) {
                    // The session comes back as the text that was given, not as a number, so a
                    // script can match it against its own argument.
                    EXPECT_EQ(record["session"], c.session);
                }
            }
        }
        EXPECT_EQ(ids, c.records);
        EXPECT_EQ(records.outLines().size(), c.exitCode == 0 ? c.records.size() : 1u) << records.out;
    }

    // Without sessions, the error says so.
    const std::string empty = (scratch_ / "empty.sqlite3").string();
    // Opening alone makes the file but starts no session. The temporary store is gone at the end
    // of the statement, before the program opens the file.
    ASSERT_TRUE(MeasurementStore().Open(empty));
    const CliResult none = RunCli({"history", "--store", empty, "export", "--session", "1"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.err, "tempmon-cli: --session 1: no session of that number in " + empty +
                            ", which holds no session yet\n");
    EXPECT_EQ(none.out, "");
}
