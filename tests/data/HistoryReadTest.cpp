// Reading the history back from a real SQLite file: one session through its index, time ranges, the
// streamed CSV in chunks and a stopped export that leaves nothing behind.

#include "DataTestSupport.h"
#include "HistoryCsv.h"
#include "MeasurementStore.h"
#include "UtcZone.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr int64_t kStart = 1772438400; // 2026-03-02T08:00:00Z

// Three sessions of `perSession` records each, one a minute; every fifth record a failure.
void MakeHistory(const std::string& path, int perSession) {
    // Each pass opens the store anew and so starts a session of its own. Record numbers run on
    // across sessions: with 10 records each, session 2 holds 11 to 20.
    for (int run = 0; run < 3; ++run) {
        MeasurementStore store;
        ASSERT_TRUE(store.Open(path));
        for (int i = 0; i < perSession; ++i) {
            MeasurementRecord record;
            record.unixTime = kStart + run * 86400 + i * 60;
            // Only the second session has two tags, which take turns; the summary test relies on
            // this.
            record.tagUid = run == 1 && i % 2 == 1 ? "E03E48201A2B3C4E" : "E03E48201A2B3C4D";
            if (i % 5 == 4) {
                record.failure = "Bat Error";
            } else {
                record.celsius = 20.0 + run + i * 0.01;
                record.rawSample = 100 + i;
            }
            record.reader = "RKB";
            record.port = run == 2 ? "COM7" : "COM6";
            // A failed ASSERT leaves only this helper, not the test that called it.
            ASSERT_TRUE(store.Append(record));
        }
    }
}

} // namespace

TEST(HistoryReadTest, OneSessionIsAnIndexSearchAndAllSessionsAScanInOrder) {
    ScratchFolder folder;
    MakeHistory(folder / "m.sqlite3", 4);
    MeasurementStore store;
    ASSERT_TRUE(store.Open(folder / "m.sqlite3"));
    RecordRange one;
    one.session = 2;
    const std::string plan = store.QueryPlan(one);
    // The plan must search by session through the index and not read the whole table.
    EXPECT_NE(plan.find("USING INDEX measurements_by_session (session_id=?)"), std::string::npos) << plan;
    // SQLite reports a temporary B-tree when it has to sort the rows itself. Its absence means
    // they are read in the order asked for.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << "rows come in stored order: " << plan;
    EXPECT_EQ(store.QueryPlan(RecordRange()).find("TEMP B-TREE"), std::string::npos);
}

TEST(HistoryReadTest, RangesPickTheirRecordsInStoredOrder) {
    ScratchFolder folder;
    MakeHistory(folder / "m.sqlite3", 10);
    MeasurementStore store;
    ASSERT_TRUE(store.Open(folder / "m.sqlite3"));
    struct Case {
        const char* name;
        RecordRange range;
        std::vector<int64_t> ids;
    };
    // Both ends of a time range belong to it. From kStart + 9 * 60 to kStart + 86400 gives record
    // 10, the last of session 1, and record 11, the first of session 2, a day after the start.
    // Session 0 stands for all sessions. The empty range lies between two whole minutes, where no
    // record is.
    const std::vector<Case> cases = {
        {"one session", {2, INT64_MIN, INT64_MAX}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"one session from a time", {2, kStart + 86400 + 7 * 60, INT64_MAX}, {18, 19, 20}},
        {"all until a time", {0, INT64_MIN, kStart + 60}, {1, 2}},
        {"all within a day's edge", {0, kStart + 9 * 60, kStart + 86400}, {10, 11}},
        {"a session that does not exist", {9, INT64_MIN, INT64_MAX}, {}},
        {"an empty time range", {0, kStart + 1, kStart + 59}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int64_t> ids;
        ASSERT_TRUE(store.ForEachRecord(c.range, [&](const MeasurementRow& row) {
            ids.push_back(row.id);
            // A row has either a failure text or a temperature, not both and not neither.
            EXPECT_EQ(row.failure.empty(), row.celsius.has_value());
            return true;
        })) << c.name;
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

TEST(HistoryReadTest, SessionsAreCountedAndSummarisedPerSession) {
    ScratchFolder folder;
    MakeHistory(folder / "m.sqlite3", 6);
    MeasurementStore store;
    ASSERT_TRUE(store.Open(folder / "m.sqlite3"));
    std::vector<MeasurementSession> sessions;
    ASSERT_TRUE(store.Sessions(sessions));
    ASSERT_EQ(sessions.size(), 3u);
    for (const MeasurementSession& session : sessions) {
        // Failures count too: of six records the fifth is one.
        EXPECT_EQ(session.count, 6);
    }
    std::vector<SessionSummary> summaries;
    ASSERT_TRUE(store.SessionSummaries(summaries));
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries[1].session.count, 6);
    // Each tag is listed once, although each was read three times in this session.
    EXPECT_EQ(summaries[1].tags, "E03E48201A2B3C4D,E03E48201A2B3C4E");
    EXPECT_EQ(summaries[2].readers, "RKB");
    EXPECT_EQ(summaries[2].session.port, "COM7");
    PinTimeZoneToUtc();
    EXPECT_EQ(summaries[0].firstTime, "2026-03-02T08:00:00+00:00");
    // The sixth record is five minutes after the first.
    EXPECT_EQ(summaries[0].lastTime, "2026-03-02T08:05:00+00:00");
}

TEST(HistoryReadTest, TheStreamedCsvIsTheSameTextAsTheRecordsInMemoryChunkByChunk) {
    ScratchFolder folder;
    // Enough rows for several chunks, so a row split across chunks would show.
    MakeHistory(folder / "m.sqlite3", 1500);
    MeasurementStore store;
    ASSERT_TRUE(store.Open(folder / "m.sqlite3"));
    // Session 0 is all 4500 records, session 2 only its own 1500.
    for (const int64_t session : {int64_t{0}, int64_t{2}}) {
        std::vector<MeasurementRecord> records;
        ASSERT_TRUE(store.Records(records, session));
        std::string streamed;
        int chunks = 0;
        // Starts as true, so the check below shows that Write itself clears it.
        bool stopped = true;
        RecordRange range;
        range.session = session;
        ASSERT_TRUE(HistoryCsv::Write(
            store, range,
            [&](std::string_view chunk, int64_t) {
                // A chunk ends after a whole row, so it may pass the chunk size by part of one;
                // 1024 bytes leave room for that.
                EXPECT_LE(chunk.size(), HistoryCsv::kChunkBytes + 1024);
                streamed.append(chunk);
                ++chunks;
                return true;
            },
            stopped));
        EXPECT_FALSE(stopped);
        // With a single chunk the comparison below would say nothing about the joins between
        // chunks.
        EXPECT_GT(chunks, 1);
        EXPECT_EQ(streamed, HistoryCsv::Text(records)) << "session " << session;
    }
}

TEST(HistoryReadTest, AStoppedExportLeavesNoFileAndSaysSo) {
    ScratchFolder folder;
    MakeHistory(folder / "m.sqlite3", 1500);
    MeasurementStore store;
    ASSERT_TRUE(store.Open(folder / "m.sqlite3"));
    int64_t seen = 0;
    // The callback stops the export at its first report by returning false, and keeps the row
    // count it was given.
    const DataStatus status = HistoryCsv::Export(store, MeasurementStore::kAllSessions, folder / "all.csv",
                                                 false, [&](int64_t rows) {
                                                     seen = rows;
                                                     return false;
                                                 });
    EXPECT_FALSE(status);
    EXPECT_NE(status.Message().find("cancelled"), std::string::npos) << status.Message();
    EXPECT_GT(seen, 0);
    // Fewer than the 3 * 1500 stored rows: the stop came while rows were still to be written.
    EXPECT_LT(seen, 4500);
    struct stat info {};
    EXPECT_NE(stat((folder / "all.csv").c_str(), &info), 0);
    DIR* listing = opendir(folder.Path().c_str());
    ASSERT_NE(listing, nullptr);
    // A partial file could have another name than all.csv, so the whole folder is searched. Names
    // that begin with m.sqlite3 are allowed, because SQLite may keep journal files beside its
    // database.
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        EXPECT_TRUE(name == "." || name == ".." || name.rfind("m.sqlite3", 0) == 0)
            << "left behind: " << name;
    }
    closedir(listing);
}

TEST(HistoryReadTest, TheChangeMarkMovesOnlyWhenAnotherProgramStores) {
    ScratchFolder folder;
    MakeHistory(folder / "m.sqlite3", 2);
    MeasurementStore window;
    ASSERT_TRUE(window.Open(folder / "m.sqlite3"));
    // The mark is remembered as it was before either record is added, and both later checks
    // compare with it.
    const uint64_t listed = window.OthersChangeMark();
    MeasurementRecord own;
    own.unixTime = kStart;
    own.tagUid = "E03E48201A2B3C4D";
    own.celsius = 20;
    own.reader = "RKB";
    ASSERT_TRUE(window.Append(own));
    EXPECT_EQ(window.OthersChangeMark(), listed) << "the window's own records are not in the earlier list";
    {
        // A second store on the same file has its own connection, so it stands in for another
        // program.
        MeasurementStore other;
        ASSERT_TRUE(other.Open(folder / "m.sqlite3"));
        MeasurementRecord record = own;
        ASSERT_TRUE(other.Append(record));
    }
    EXPECT_NE(window.OthersChangeMark(), listed);
}
