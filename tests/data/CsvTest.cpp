// The history CSV and the file writing every export uses.

#include "DataTestSupport.h"
#include "HistoryCsv.h"
#include "IsoTime.h"
#include "MeasurementStore.h"
#include "OutputFile.h"
#include "UtcZone.h"

#include <gtest/gtest.h>

#include <dirent.h>

namespace {

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir)) {
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") {
            names.push_back(entry->d_name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HistoryCsvTest, QuotesWhatNeedsItAndLeavesMissingValuesEmpty) {
    MeasurementRecord warm;
    warm.id = 1;
    warm.session = 1;
    warm.time = "2026-03-02T09:00:00+01:00";
    warm.tagUid = "E03E48201A2B3C4D";
    warm.celsius = 23.5;
    warm.rawSample = 127;
    warm.loadTimeMs = 3000;
    warm.reader = "Lab \"north\", bench 2";
    MeasurementRecord cold = warm;
    cold.id = 2;
    cold.time = "2026-03-02T09:01:30+01:00";
    cold.celsius = -0.25;
    cold.rawSample = 0;
    cold.reader = "RKB\r\nCOM6";
    MeasurementRecord failed = warm;
    failed.id = 3;
    failed.session = 2;
    failed.time = "2026-03-02T09:03:00-04:30";
    failed.celsius.reset();
    failed.rawSample.reset();
    failed.failure = "Bat Error";
    failed.loadTimeMs = 0;
    failed.reader = "";
    EXPECT_EQ(
        HistoryCsv::Text({warm, cold, failed}),
        "record,session,time,tag_uid,temperature_c,failure,raw_sample,load_time_ms,reader\r\n"
        "1,1,2026-03-02T09:00:00+01:00,E03E48201A2B3C4D,23.50,,127,3000,\"Lab \"\"north\"\", bench 2\"\r\n"
        "2,1,2026-03-02T09:01:30+01:00,E03E48201A2B3C4D,-0.25,,0,3000,\"RKB\r\nCOM6\"\r\n"
        "3,2,2026-03-02T09:03:00-04:30,E03E48201A2B3C4D,,Bat Error,,0,\r\n");
}

TEST(IsoTimeTest, LocalTimeCarriesTheZonesOffsetWithItsSign) {
    const struct {
        const char* zone; // POSIX TZ rules: the offset is west of Greenwich, so "-1" is UTC+1
        const char* expected;
    } cases[] = {
        {"UTC0", "2026-03-02T08:00:00+00:00"},    {"CET-1", "2026-03-02T09:00:00+01:00"},
        {"XYZ4:30", "2026-03-02T03:30:00-04:30"}, {"NPT-5:45", "2026-03-02T13:45:00+05:45"},
        {"LMT-0:19:32", "2026-03-02T08:00:00Z"}, // no seconds in ISO 8601 offsets: UTC instead
    };
    for (const auto& c : cases) {
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(IsoTime::Local(1772438400), c.expected) << c.zone;
    }
    PinTimeZoneToUtc();
}

TEST(HistoryCsvTest, ExportsOneSessionOrAllFromTheStore) {
    PinTimeZoneToUtc();
    ScratchFolder folder;
    for (int run = 0; run < 2; ++run) {
        MeasurementStore store;
        ASSERT_TRUE(store.Open(folder / "m.sqlite3"));
        MeasurementRecord record;
        record.unixTime = 1772438400 + run * 3600;
        record.tagUid = "E03E48201A2B3C4D";
        record.celsius = 20 + run;
        record.rawSample = 120 + 2 * run;
        record.reader = "RKB";
        ASSERT_TRUE(store.Append(record));
    }
    MeasurementStore store;
    ASSERT_TRUE(store.Open(folder / "m.sqlite3"));
    ASSERT_TRUE(HistoryCsv::Export(store, MeasurementStore::kAllSessions, folder / "all.csv", false));
    ASSERT_TRUE(HistoryCsv::Export(store, 2, folder / "second.csv", false));
    const std::string header =
        "record,session,time,tag_uid,temperature_c,failure,raw_sample,load_time_ms,reader\r\n";
    const std::string first = "1,1,2026-03-02T08:00:00+00:00,E03E48201A2B3C4D,20.00,,120,0,RKB\r\n";
    const std::string second = "2,2,2026-03-02T09:00:00+00:00,E03E48201A2B3C4D,21.00,,122,0,RKB\r\n";
    EXPECT_EQ(ReadFile(folder / "all.csv"), header + first + second);
    EXPECT_EQ(ReadFile(folder / "second.csv"), header + second);
}

TEST(OutputFileTest, NeverReplacesAFileUnlessAllowedAndLeavesNoPartialFiles) {
    ScratchFolder folder;
    const std::string target = folder / "report.txt";
    WriteFile(target, "earlier\n");
    const DataStatus refused = OutputFile::WriteWhole(target, "new\n", false);
    EXPECT_EQ(refused.Error(), DataError::Exists);
    EXPECT_EQ(refused.Message(), "Cannot write " + target + ": the file exists already");
    EXPECT_EQ(ReadFile(target), "earlier\n");

    EXPECT_TRUE(OutputFile::WriteWhole(target, "new\n", true));
    EXPECT_EQ(ReadFile(target), "new\n");

    {
        OutputFile abandoned;
        ASSERT_TRUE(abandoned.Open(folder / "never.csv", false));
        abandoned.Write("half a table");
    }
    // A file that appeared while the export was being written is not replaced either.
    OutputFile raced;
    ASSERT_TRUE(raced.Open(folder / "raced.csv", false));
    raced.Write("ours");
    WriteFile(folder / "raced.csv", "theirs");
    EXPECT_EQ(raced.Commit().Error(), DataError::Exists);
    EXPECT_EQ(ReadFile(folder / "raced.csv"), "theirs");
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"raced.csv", "report.txt"}));
}

TEST(OutputFileTest, PathsThatCannotBeWrittenAreNamedWithTheReason) {
    ScratchFolder folder;
    WriteFile(folder / "plain", "x");
    const struct {
        std::string path;
        DataError error;
        std::string reason;
    } cases[] = {
        {folder / "missing/out.csv", DataError::Io, "the folder " + (folder / "missing") + " does not exist"},
        {folder.Path(), DataError::Io, "it is a folder"},
        {folder / "plain/out.csv", DataError::Io, "a part of its folder path is a file"},
    };
    for (const auto& c : cases) {
        const DataStatus status = OutputFile::WriteWhole(c.path, "a,b\r\n", true);
        EXPECT_EQ(status.Error(), c.error) << status.Message();
        EXPECT_EQ(status.Message(), "Cannot write " + c.path + ": " + c.reason);
    }
}

} // namespace
