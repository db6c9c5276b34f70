// The measurement store on real SQLite files: what it keeps, what survives a killed writer, new files
// made by several programs at once, the messages for files it cannot use, and the backlog that keeps
// records while the file cannot take them.

#include "DataTestSupport.h"
#include "HeldStoreFile.h"
#include "MeasurementPageView.h"
#include "MeasurementStore.h"
#include "PublishOutbox.h"
#include "ScratchMount.h"
#include "StoreBacklog.h"
#include "UtcZone.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds a successful measurement: a temperature and no failure text. The time text, id and
// session are left for Append, which fills them in when it stores the record.
MeasurementRecord Measured(int64_t unixTime, double celsius, int raw) {
    MeasurementRecord record;
    record.unixTime = unixTime;
    record.tagUid = "E03E48201A2B3C4D";
    record.celsius = celsius;
    record.rawSample = raw;
    record.loadTimeMs = 3000;
    record.reader = "RKB";
    record.port = "COM6";
    return record;
}

// The counterpart of Measured: a failure text, with celsius and rawSample left without a value, so
// that the record satisfies the rule that exactly one of temperature and failure is present.
MeasurementRecord Failed(int64_t unixTime, const std::string& failure) {
    MeasurementRecord record;
    record.unixTime = unixTime;
    record.tagUid = "E03E48201A2B3C4D";
    record.failure = failure;
    record.loadTimeMs = 500;
    record.reader = "RKB";
    record.port = "COM6";
    return record;
}

// A query through a connection of the test's own, not through the store.
std::string QueryText(const std::string& path, const std::string& sql) {
    // Opened without the create flag, so asking about a missing file does not make an empty
    // database that a later check could mistake for the store's. If the open or the query fails,
    // the result stays empty.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string result;
    // The callback runs once per row and takes the first column alone. Several rows would be
    // joined without a separator, so the tests ask for one row and use group_concat or || when
    // they need more values.
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] != nullptr ? values[0] : "NULL";
            // Zero tells sqlite3_exec to go on; another value would abort the query after this
            // row.
            return 0;
        },
        &result, nullptr);
    sqlite3_close(db);
    return result;
}

// Lists the names in a folder, hidden ones included, sorted because readdir promises no order. A
// folder that cannot be opened gives an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The schema of version 1 as that version made it, to build files it left behind.
constexpr const char* kVersion1Schema = R"sql(
CREATE TABLE sessions (
    id INTEGER PRIMARY KEY,
    started TEXT NOT NULL,
    started_unix INTEGER NOT NULL
);
CREATE TABLE measurements (
    id INTEGER PRIMARY KEY,
    session_id INTEGER NOT NULL REFERENCES sessions(id),
    unix_time INTEGER NOT NULL,
    time TEXT NOT NULL,
    tag_uid TEXT NOT NULL,
    celsius REAL,
    failure TEXT,
    raw_sample INTEGER,
    load_time_ms INTEGER NOT NULL,
    reader TEXT NOT NULL,
    CHECK ((celsius IS NULL) <> (failure IS NULL))
);
CREATE INDEX measurements_by_session ON measurements(session_id);
PRAGMA user_version = 1;
PRAGMA application_id = 1414352196;
)sql";

// Two sessions of version 1: the command line stored "READER on PORT" as the reader, the window the name
// alone; a name may hold " on " itself.
constexpr const char* kVersion1Records = R"sql(
INSERT INTO sessions VALUES (1, '2026-03-02T08:00:00+00:00', 1772438400);
INSERT INTO sessions VALUES (2, '2026-03-03T08:00:00+00:00', 1772524800);
INSERT INTO sessions VALUES (3, '2026-03-04T08:00:00+00:00', 1772611200);
INSERT INTO measurements VALUES
    (1, 1, 1772438400, '2026-03-02T08:00:00+00:00', 'E03E48201A2B3C4D', 23.5, NULL, 127, 3000, 'TORVEXA RKB on COM3'),
    (2, 1, 1772438460, '2026-03-02T08:01:00+00:00', 'E03E48201A2B3C4D', NULL, 'Bat Error', NULL, 3000,
     'TORVEXA RKB on /dev/pts/4'),
    (3, 2, 1772524800, '2026-03-03T09:00:00+01:00', 'E03E48201A2B3C4E', -3.25, NULL, 73, 500, 'TORVEXA RKB'),
    (4, 2, 1772524860, '2026-03-03T09:01:00+01:00', 'E03E48201A2B3C4E', 20.0, NULL, 122, 500,
     'RKB on 192.168.1.10:10001'),
    (5, 2, 1772524920, '2026-03-03T09:02:00+01:00', 'E03E48201A2B3C4E', 21.0, NULL, 123, 500, 'Lab on the roof');
)sql";

// Builds the old file with plain SQLite, so the update is tested against a layout the current
// store has no part in. The assertions are why it returns void; a failing one leaves this
// function, not the calling test.
void MakeVersion1File(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The journal mode comes first and is kept in the file, so the connection that opens the file
    // later finds it in WAL mode already.
    for (const char* sql : {"PRAGMA journal_mode = WAL", kVersion1Schema, kVersion1Records}) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }
    // Closing the last connection moves the log into the main file and removes it. The tests that
    // compare the file byte for byte rely on the main file holding everything.
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
}

// Common ground of the store tests: a folder, the path of a file in it that does not exist until a
// test makes it, and the time zone set to UTC, because the expected time texts end in +00:00.
// Googletest builds a new fixture object for each test, so no path or store carries over from one
// test to the next.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { PinTimeZoneToUtc(); }
    ScratchFolder folder;
    // Initialised from folder, so folder has to stay declared above it.
    std::string path = folder / "measurements.sqlite3";
};

// Two stores opened one after the other stand for two runs of a program. The inner scope closes
// the first before the second opens, so whatever the second lists has been read from the file.
TEST_F(StoreTest, KeepsEveryFieldAndListsSessionsOfEarlierRuns) {
    {
        MeasurementStore store;
        ASSERT_TRUE(store.Open(path)) << store.Path();
        EXPECT_EQ(store.CurrentSession(), 0) << "a run that stores nothing leaves no session";
        MeasurementRecord first = Measured(1772438400, 23.5, 127);
        ASSERT_TRUE(store.Append(first));
        MeasurementRecord second = Failed(1772438490, "Bat Error");
        ASSERT_TRUE(store.Append(second));
        // Append writes id, session and time back into the record it was given, which is why the
        // records are named variables here and not temporaries.
        EXPECT_EQ(first.session, second.session);
        EXPECT_EQ(first.time, "2026-03-02T08:00:00+00:00");
        EXPECT_EQ(second.id, first.id + 1);
    }
    MeasurementStore store;
    ASSERT_TRUE(store.Open(path));
    // 1772442000 is 3600 seconds after the first record, so 09:00 UTC, which is the 10:00 at
    // +01:00 set on the next line. Text and number name the same moment, and both must come back
    // unchanged.
    MeasurementRecord third = Measured(1772442000, -3.25, 73);
    third.time = "2026-03-02T10:00:00+01:00"; // as made in another zone, kept as given
    ASSERT_TRUE(store.Append(third));

    std::vector<MeasurementSession> sessions;
    ASSERT_TRUE(store.Sessions(sessions));
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].started, "2026-03-02T08:00:00+00:00");
    EXPECT_EQ(sessions[0].count, 2);
    // The second run got a session of its own with its first record, so it is the last one listed
    // and holds one record against two in the earlier session.
    EXPECT_EQ(sessions[1].id, store.CurrentSession());
    EXPECT_EQ(sessions[1].count, 1);

    std::vector<MeasurementRecord> all;
    ASSERT_TRUE(store.Records(all));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].celsius, 23.5);
    EXPECT_EQ(all[0].rawSample, 127);
    EXPECT_EQ(all[0].failure, "");
    EXPECT_EQ(all[0].reader, "RKB");
    EXPECT_EQ(all[0].port, "COM6");
    EXPECT_EQ(all[0].loadTimeMs, 3000);
    EXPECT_FALSE(all[1].celsius.has_value());
    EXPECT_FALSE(all[1].rawSample.has_value());
    EXPECT_EQ(all[1].failure, "Bat Error");
    EXPECT_EQ(all[2].time, "2026-03-02T10:00:00+01:00");
    EXPECT_EQ(all[2].unixTime, 1772442000);

    std::vector<MeasurementRecord> current;
    // With a session id, Records returns that session's records; without one, as above, those of
    // the whole file.
    ASSERT_TRUE(store.Records(current, store.CurrentSession()));
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].celsius, -3.25);

    // WAL mode is a property of the file, so a separate connection sees it too.
    EXPECT_EQ(QueryText(path, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(QueryText(path, "PRAGMA user_version"), "2");
}

TEST_F(StoreTest, AVersion1FileIsUpdatedAndEveryRecordAndSessionReadsBackWithReaderAndPortApart) {
    MakeVersion1File(path);
    MeasurementStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(QueryText(path, "PRAGMA user_version"), "2");
    EXPECT_EQ(QueryText(path, "PRAGMA integrity_check"), "ok");

    std::vector<MeasurementRecord> records;
    ASSERT_TRUE(store.Records(records));
    const struct {
        int64_t session;
        std::string time;
        std::optional<double> celsius;
        std::string failure;
        std::optional<int> raw;
        int loadTimeMs;
        std::string reader;
        std::string port;
    } expected[] = {
        {1, "2026-03-02T08:00:00+00:00", 23.5, "", 127, 3000, "TORVEXA RKB", "COM3"},
        {1, "2026-03-02T08:01:00+00:00", std::nullopt, "Bat Error", std::nullopt, 3000, "TORVEXA RKB",
         "/dev/pts/4"},
        {2, "2026-03-03T09:00:00+01:00", -3.25, "", 73, 500, "TORVEXA RKB", ""},
        {2, "2026-03-03T09:01:00+01:00", 20.0, "", 122, 500, "RKB", "192.168.1.10:10001"},
        {2, "2026-03-03T09:02:00+01:00", 21.0, "", 123, 500, "Lab on the roof", ""},
    };
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& want = expected[i];
        const MeasurementRecord& got = records[i];
        // The old file numbered its records 1 to 5, so row i must still have id i + 1: the update
        // keeps the ids and does not number the rows anew.
        EXPECT_EQ(got.id, static_cast<int64_t>(i + 1));
        EXPECT_EQ(got.session, want.session) << i;
        EXPECT_EQ(got.time, want.time) << i;
        EXPECT_EQ(got.tagUid, i < 2 ? "E03E48201A2B3C4D" : "E03E48201A2B3C4E") << i;
        EXPECT_EQ(got.celsius, want.celsius) << i;
        EXPECT_EQ(got.failure, want.failure) << i;
        EXPECT_EQ(got.rawSample, want.raw) << i;
        EXPECT_EQ(got.loadTimeMs, want.loadTimeMs) << i;
        EXPECT_EQ(got.reader, want.reader) << i;
        EXPECT_EQ(got.port, want.port) << i;
    }

    // What version 1 did not know stays empty: no program and no name; port and reader are the first
    // record's. A session without records says nothing.
    std::vector<MeasurementSession> sessions;
    ASSERT_TRUE(store.Sessions(sessions));
    ASSERT_EQ(sessions.size(), 3u);
    // Session 2 shows the rule about the first record: its records name three different readers
    // and one port, yet it lists "TORVEXA RKB" and an empty port, as record 3 has them. The
    // address in record 4 does not appear.
    const struct {
        std::string started;
        int64_t count;
        std::string port;
        std::string reader;
    } expectedSessions[] = {
        {"2026-03-02T08:00:00+00:00", 2, "COM3", "TORVEXA RKB"},
        {"2026-03-03T08:00:00+00:00", 3, "", "TORVEXA RKB"},
        {"2026-03-04T08:00:00+00:00", 0, "", ""},
    };
    for (size_t i = 0; i < sessions.size(); ++i) {
        EXPECT_EQ(sessions[i].id, static_cast<int64_t>(i + 1));
        EXPECT_EQ(sessions[i].started, expectedSessions[i].started) << i;
        // The sessions start a day apart: 1772438400 + 1 * 86400 = 1772524800 for the second and
        // 1772611200 for the third.
        EXPECT_EQ(sessions[i].startedUnixTime, 1772438400 + static_cast<int64_t>(i) * 86400) << i;
        EXPECT_EQ(sessions[i].count, expectedSessions[i].count) << i;
        EXPECT_EQ(sessions[i].port, expectedSessions[i].port) << i;
        EXPECT_EQ(sessions[i].reader, expectedSessions[i].reader) << i;
        EXPECT_EQ(sessions[i].program, "") << i;
        EXPECT_EQ(sessions[i].name, "") << i;
    }

    // The updated file takes records as a new one does, and opens again without another update.
    store.SetProgram("cli");
    // The file held five records and three sessions, so this one becomes record 6 in session 4.
    // The session without records still takes up its number.
    MeasurementRecord next = Measured(1772700000, 22, 124);
    ASSERT_TRUE(store.Append(next));
    EXPECT_EQ(next.id, 6);
    EXPECT_EQ(next.session, 4);
    // Opening once more takes the path for a file that is already at version 2.
    store.Close();
    ASSERT_TRUE(store.Open(path));
    // In SQL, || gives NULL as soon as one part is NULL, and QueryText prints that as "NULL", so
    // this one comparison also proves that all three columns were filled.
    EXPECT_EQ(QueryText(path, "SELECT program || ' ' || port || ' ' || reader FROM sessions WHERE id = 4"),
              "cli COM6 RKB");
}

TEST_F(StoreTest, SessionsSayWhatStartedThemAndANameGathersTheRecordsOfSeveralRuns) {
    // Each call plays one run of a program: it opens the file, says who it is, perhaps names its
    // session, stores one record and closes the store on return. The name is set before Append,
    // because that decides which session the record goes to. The checks are EXPECT, as ASSERT does
    // not compile in a function that returns a value.
    auto run = [&](const char* program, const char* name, const char* port) {
        MeasurementStore store;
        EXPECT_TRUE(store.Open(path));
        store.SetProgram(program);
        if (name != nullptr) {
            EXPECT_TRUE(store.NameSession(name));
        }
        MeasurementRecord record = Measured(1772438400, 20, 120);
        record.port = port;
        EXPECT_TRUE(store.Append(record));
        return record.session;
    };
    const int64_t chamber = run("cli", "chamber A", "COM6");
    EXPECT_EQ(run("window", "chamber A", "/dev/ttyUSB0"), chamber) << "a name continues its session";
    const int64_t own = run("window", nullptr, "COM7");
    EXPECT_NE(own, chamber);

    // A run that stored into a session of its own may name it, but not with another session's name.
    MeasurementStore store;
    ASSERT_TRUE(store.Open(path));
    MeasurementRecord record = Measured(1772438500, 21, 121);
    ASSERT_TRUE(store.Append(record));
    // This run already has a session with a record in it, so taking the name would mean merging
    // two sessions. The store refuses and names both sessions in its message, so the user can tell
    // which one holds the name.
    const DataStatus taken = store.NameSession("chamber A");
    EXPECT_EQ(taken.Error(), DataError::Exists);
    EXPECT_EQ(taken.Message(), "Cannot name session " + std::to_string(record.session) + " in " + path +
                                   ": session " + std::to_string(chamber) +
                                   " is called \"chamber A\" already");
    // In turn: empty, blanks alone, a line break, a tab, and 101 bytes, one more than the longest
    // name accepted below.
    for (const std::string& bad : {std::string(), std::string("  "), std::string("oven\n2"),
                                   std::string("tab\there"), std::string(101, 'n')}) {
        EXPECT_EQ(store.NameSession(bad).Error(), DataError::BadInput) << bad;
    }
    ASSERT_TRUE(store.NameSession("chamber B"));
    EXPECT_TRUE(store.NameSession(std::string(100, 'n'))) << "renamed again, up to 100 bytes";
    // Goes back to the short name, which the list of sessions below expects.
    ASSERT_TRUE(store.NameSession("chamber B"));

    std::vector<MeasurementSession> sessions;
    ASSERT_TRUE(store.Sessions(sessions));
    ASSERT_EQ(sessions.size(), 3u);
    // The first session counts the records of two runs but keeps the program and port of the run
    // that started it, cli and COM6. The last one has no program because this test did not call
    // SetProgram on that store.
    const struct {
        int64_t count;
        std::string program;
        std::string port;
        std::string name;
    } expected[] = {
        {2, "cli", "COM6", "chamber A"},
        {1, "window", "COM7", ""},
        {1, "", "COM6", "chamber B"},
    };
    for (size_t i = 0; i < sessions.size(); ++i) {
        EXPECT_EQ(sessions[i].count, expected[i].count) << i;
        EXPECT_EQ(sessions[i].program, expected[i].program) << i;
        EXPECT_EQ(sessions[i].port, expected[i].port) << i;
        EXPECT_EQ(sessions[i].reader, "RKB") << i;
        EXPECT_EQ(sessions[i].name, expected[i].name) << i;
    }
    std::vector<MeasurementRecord> gathered;
    ASSERT_TRUE(store.Records(gathered, chamber));
    ASSERT_EQ(gathered.size(), 2u);
    EXPECT_EQ(gathered[0].port, "COM6");
    EXPECT_EQ(gathered[1].port, "/dev/ttyUSB0") << "each record keeps its own port";
}

// Three records that break the rule in different ways must be refused with BadInput and the file's
// path in the message, and none of them may leave a row behind.
TEST_F(StoreTest, RefusesARecordWithNeitherOrBothOfTemperatureAndFailure) {
    MeasurementStore store;
    ASSERT_TRUE(store.Open(path));
    MeasurementRecord neither = Measured(1772438400, 0, 0);
    neither.celsius.reset();
    MeasurementRecord both = Measured(1772438400, 20, 0);
    both.failure = "Bat Error";
    // SQLite turns a NaN bound as a value into NULL, so such a record would end up with neither a
    // temperature nor a failure. Here it must be refused as bad input like the other two.
    MeasurementRecord notANumber = Measured(1772438400, std::nan(""), 0);
    // Pointers, because Append takes its record by reference and may write to it; a braced list of
    // the records themselves would hold constant copies.
    for (MeasurementRecord* record : {&neither, &both, &notANumber}) {
        const DataStatus status = store.Append(*record);
        EXPECT_EQ(status.Error(), DataError::BadInput);
        EXPECT_NE(status.Message().find(path), std::string::npos) << status.Message();
    }
    EXPECT_EQ(QueryText(path, "SELECT count(*) FROM measurements"), "0");
}

TEST_F(StoreTest, AMeasurementResultBecomesItsTemperatureBatErrorOrTheFailedStep) {
    // Builds a result as a measurement leaves it. Without a reading, rawSample and celsius are
    // plain zeros, not absent, so the conversion has to look at the flags: taking the zeros over
    // would store a temperature of 0 degrees that was not measured.
    auto result = [](bool completed, bool measured, const char* failure) {
        MeasurementResult r;
        r.time = 1772438400;
        r.uid = completed ? "E03E48201A2B3C4D" : "";
        r.loadTimeMs = 3000;
        r.completed = completed;
        r.measured = measured;
        r.rawSample = measured ? 127 : 0;
        r.celsius = measured ? 23.5 : 0;
        r.failure = failure;
        return r;
    };
    // The middle case is the subtle one: all steps completed and no failure text was given, yet
    // there is no reading, and the record must say "Bat Error". Where a step failed, its own text
    // is kept.
    const struct {
        MeasurementResult result;
        std::optional<double> celsius;
        std::optional<int> raw;
        const char* failure;
    } cases[] = {
        {result(true, true, ""), 23.5, 127, ""},
        {result(true, false, ""), std::nullopt, std::nullopt, "Bat Error"},
        {result(false, false, "Reading UID Bank - Error"), std::nullopt, std::nullopt,
         "Reading UID Bank - Error"},
    };
    MeasurementStore store;
    ASSERT_TRUE(store.Open(path));
    for (const auto& c : cases) {
        MeasurementRecord record = MeasurementRecord::Of(c.result, "RKB", "COM6");
        EXPECT_EQ(record.celsius, c.celsius) << c.failure;
        EXPECT_EQ(record.rawSample, c.raw) << c.failure;
        EXPECT_EQ(record.failure, c.failure);
        EXPECT_EQ(record.unixTime, 1772438400);
        EXPECT_EQ(record.reader, "RKB");
        EXPECT_EQ(record.port, "COM6");
        // Storing each converted record shows that it meets the store's rule of either a
        // temperature or a failure.
        EXPECT_TRUE(store.Append(record)) << c.failure;
    }
}

// Runs through the order in which the places are tried, then opens a store at the default path to
// see that the folders are made.
TEST_F(StoreTest, DefaultPathFollowsTheOverrideThenXdgDataHomeThenHome) {
    // A null pointer means that the variable is unset, which differs from being set to an empty
    // text. The third case expects an empty override to count as unset, and the fourth expects a
    // relative XDG_DATA_HOME to be passed over in favour of HOME.
    struct Case {
        const char* override;
        const char* dataHome;
        std::string expected;
    } cases[] = {
        {"/srv/lab/m.db", "/xdg", "/srv/lab/m.db"},
        {nullptr, "/xdg", "/xdg/tempmon/measurements.sqlite3"},
        {"", "/xdg", "/xdg/tempmon/measurements.sqlite3"},
        {nullptr, "relative/ignored", "/home/eva/.local/share/tempmon/measurements.sqlite3"},
        {nullptr, nullptr, "/home/eva/.local/share/tempmon/measurements.sqlite3"},
    };
    setenv("HOME", "/home/eva", 1);
    for (const Case& c : cases) {
        // Both variables are set or removed in each case, so nothing from the case before can
        // decide the result.
        c.override ? setenv(MeasurementStore::kPathVariable, c.override, 1)
                   : unsetenv(MeasurementStore::kPathVariable);
        c.dataHome ? setenv("XDG_DATA_HOME", c.dataHome, 1) : unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(MeasurementStore::DefaultPath(), c.expected) << (c.override ? c.override : "(unset)");
    }
    // A first run creates the missing folders.
    unsetenv(MeasurementStore::kPathVariable);
    // Points the default path into the test's own folder, so that the store opened next does not
    // touch the measurements of whoever runs the tests.
    setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    MeasurementStore store;
    ASSERT_TRUE(store.Open(MeasurementStore::DefaultPath()));
    EXPECT_EQ(store.Path(), folder / "tempmon/measurements.sqlite3");
    MeasurementRecord record = Measured(1772438400, 21, 122);
    EXPECT_TRUE(store.Append(record));
    // The environment belongs to the whole process; left set, it would send later tests to this
    // folder.
    unsetenv("XDG_DATA_HOME");
}

// A child process opens the store at path and appends recordAt(0), recordAt(1), ... (with marking when
// given), reporting each committed id through a pipe. Once it has reported reportsBeforeKill ids and a
// further pauseUs have passed, it is killed. reported holds the ids read before the kill and, with
// drainAfterKill, those still in the pipe after it.
void KillAWriterWhileItStores(const std::string& path, const std::function<MeasurementRecord(int)>& recordAt,
                              const PublishMarking* marking, size_t reportsBeforeKill, useconds_t pauseUs,
                              bool drainAfterKill, std::vector<int64_t>& reported) {
    // Emptied first, since a caller may pass a vector that still holds ids from an earlier call.
    reported.clear();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // If the child kept this end, it would count as a reader itself. Should the test process
        // die, the child would then block on a full pipe, where now its next write ends it.
        close(pipeFds[0]);
        MeasurementStore store;
        if (!store.Open(path)) {
            // _exit ends the child without running exit handlers or flushing output buffers copied
            // from the test process. The status tells the two failures apart: 2 for opening, 3 for
            // storing or reporting.
            _exit(2);
        }
        for (int i = 0;; ++i) {
            MeasurementRecord record = recordAt(i);
            // The id is sent after Append has returned, so an id in the pipe stands for a finished
            // commit. A kill between the two steps leaves one stored record that was not reported.
            // Eight bytes are well below the size a pipe writes in one piece, so no id arrives
            // torn.
            if (!store.Append(record, marking) || write(pipeFds[1], &record.id, sizeof record.id) < 0) {
                _exit(3);
            }
        }
    }
    // The parent has to give up its copy of the write end. While it is open, read cannot report
    // the end of the data, and the loop that drains the pipe would wait forever after the child's
    // death.
    close(pipeFds[1]);
    int64_t id = 0;
    // Also ends when the child gives up early, because the pipe then reports its end; the status
    // check further down says what happened.
    while (reported.size() < reportsBeforeKill && read(pipeFds[0], &id, sizeof id) == sizeof id) {
        reported.push_back(id);
    }
    // The child goes on storing during the pause, so the kill lands wherever its work happens to
    // be and not right after a report.
    usleep(pauseUs);
    kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child to be gone before draining means that nothing more can arrive in the
    // pipe.
    waitpid(child, &status, 0);
    // A child that ended through _exit was not killed by a signal, so this fails and shows its
    // status, 2 or 3.
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
    while (drainAfterKill && read(pipeFds[0], &id, sizeof id) == sizeof id) {
        reported.push_back(id);
    }
    close(pipeFds[0]);
}

// A child process stores measurements in a loop and reports each committed id through a pipe; it is
// killed at a random moment. Every reported record must be there, intact, in a file SQLite finds sound.
TEST_F(StoreTest, CommittedRecordsSurviveAKilledWriter) {
    constexpr int kRounds = 3;
    constexpr int kReportsBeforeKill = 200;
    // The fixed seed makes the pauses repeat from run to run. The exact point of the kill still
    // depends on how the two processes are scheduled.
    std::mt19937 random(20261217);
    int64_t lastReported = 0;
    // The content follows from the index, so the file can be checked without sending the records
    // through the pipe. Indexes 3, 10, 17 and so on are failures. Index 5 gives 5 * 0.25 - 40 =
    // -38.75 degrees and raw sample 5. Quarter steps are exact in binary, so the temperatures can
    // be compared with EXPECT_EQ.
    const auto recordAt = [](int i) {
        return i % 7 == 3 ? Failed(1772438400 + i, "Bat Error")
                          : Measured(1772438400 + i, (i % 400) * 0.25 - 40, i % 256);
    };
    for (int round = 0; round < kRounds; ++round) {
        const useconds_t pauseUs = std::uniform_int_distribution<useconds_t>(0, 3000)(random);
        std::vector<int64_t> reported;
        // A failed ASSERT in the helper merely returns from the helper, so without this wrapper
        // the round would go on with incomplete ids.
        ASSERT_NO_FATAL_FAILURE(
            KillAWriterWhileItStores(path, recordAt, nullptr, kReportsBeforeKill, pauseUs, true, reported));
        ASSERT_GE(reported.size(), size_t{kReportsBeforeKill});
        // Ids go on across rounds without a gap, so a committed record that got lost after the
        // last round would show here.
        EXPECT_EQ(reported.front(), lastReported + 1) << "round " << round;
        lastReported = reported.back();

        // The first look at the file since the kill, so SQLite first has to work through the log
        // the dead writer left behind.
        EXPECT_EQ(QueryText(path, "PRAGMA integrity_check"), "ok");
        MeasurementStore store;
        ASSERT_TRUE(store.Open(path));
        std::vector<MeasurementSession> sessions;
        ASSERT_TRUE(store.Sessions(sessions));
        // Each writer starts one session with its first record. The store opened here appends
        // nothing and so adds none.
        ASSERT_EQ(sessions.size(), size_t(round + 1));
        std::vector<MeasurementRecord> records;
        ASSERT_TRUE(store.Records(records, sessions.back().id));
        // The record in flight may or may not have been committed when the kill came.
        ASSERT_GE(records.size(), reported.size());
        // One more at the most, because the child reports an id before it starts on the next
        // record.
        ASSERT_LE(records.size(), reported.size() + 1);
        for (size_t i = 0; i < records.size(); ++i) {
            const int n = static_cast<int>(i);
            // The extra record has no reported id to compare with, but its content is checked
            // below like that of the others.
            if (i < reported.size()) {
                EXPECT_EQ(records[i].id, reported[i]);
            }
            EXPECT_EQ(records[i].unixTime, 1772438400 + n);
            if (n % 7 == 3) {
                EXPECT_EQ(records[i].failure, "Bat Error") << "record " << i;
            } else {
                EXPECT_EQ(records[i].celsius, (n % 400) * 0.25 - 40) << "record " << i;
                EXPECT_EQ(records[i].rawSample, n % 256);
            }
        }
        // Taken from the file and not from the pipe, since the next id follows what was committed.
        // If ids up to 203 were reported and 204 was committed as well, the next round starts at
        // 205.
        lastReported = records.back().id;
    }
}

// The publish mark of a record is written in the record's transaction. A mark that cannot be written
// keeps its record out; a child storing records with their marks and killed at random moments leaves each
// record with its mark, made from the stored record, or neither.
TEST_F(StoreTest, ARecordAndItsPublishMarkAreKeptTogetherOrNotAtAllWhereverAKillComes) {
    const std::string destination = "mqtt://127.0.0.1:1883/site";
    // The function gets the record as stored, with its id already assigned, so record 17 gives the
    // payload {"record_id":17}. The queries below build the same text in SQL to compare.
    PublishMarking marking{destination, [](const MeasurementRecord& stored) {
                               PublishOutbox::Entry entry;
                               entry.topic = stored.tagUid + "/measurement";
                               entry.payload = "{\"record_id\":" + std::to_string(stored.id) + "}";
                               return entry;
                           }};
    {
        // The store and the outbox are closed at the end of this scope, before the first fork,
        // because an SQLite connection must not be carried over into a child process.
        MeasurementStore store;
        ASSERT_TRUE(store.Open(path));
        MeasurementRecord unmarkable = Measured(1772438400, 20, 120);
        // The record itself is valid; what fails is its mark. The count of 0 below shows that the
        // failure took the record's own row back out with it.
        const DataStatus refused = store.Append(unmarkable, &marking);
        EXPECT_FALSE(refused) << "no mark table yet";
        EXPECT_EQ(QueryText(path, "SELECT count(*) FROM measurements"), "0") << refused.Message();
        PublishOutbox outbox;
        // Opening the outbox prepares the file for marks; from here on, appending with the marking
        // succeeds.
        ASSERT_TRUE(outbox.Open(path, destination));
    }
    constexpr int kRounds = 12;
    std::mt19937 random(20261218);
    for (int round = 0; round < kRounds; ++round) {
        // As few as one report and at most 40, so that some kills come soon after the child has
        // opened the file and started its session, and others in the middle of steady writing.
        const size_t reportsBeforeKill = std::uniform_int_distribution<size_t>(1, 40)(random);
        const useconds_t pauseUs = std::uniform_int_distribution<useconds_t>(0, 2000)(random);
        std::vector<int64_t> reported;
        // The pipe is not drained, since the checks below compare the two tables with each other
        // and need no list of ids. That is also why reported holds exactly the number asked for.
        ASSERT_NO_FATAL_FAILURE(KillAWriterWhileItStores(
            path, [](int i) { return Measured(1772438400 + i, 20 + (i % 40) * 0.25, i % 256); }, &marking,
            reportsBeforeKill, pauseUs, false, reported));
        ASSERT_EQ(reported.size(), reportsBeforeKill);

        EXPECT_EQ(QueryText(path, "PRAGMA integrity_check"), "ok");
        // The two counts look from both sides: records without a mark here, marks without a record
        // in the next one. Together they show that neither half of a transaction was kept alone.
        EXPECT_EQ(QueryText(path, "SELECT count(*) FROM measurements m WHERE NOT EXISTS "
                                  "(SELECT 1 FROM publish_marks p WHERE p.record_id = m.id)"),
                  "0")
            << "a record without its mark, round " << round;
        EXPECT_EQ(QueryText(path, "SELECT count(*) FROM publish_marks p WHERE NOT EXISTS "
                                  "(SELECT 1 FROM measurements m WHERE m.id = p.record_id)"),
                  "0")
            << "a mark without its record, round " << round;
        // Rebuilds the payload from record_id and compares, so a mark made before the record had
        // its final id would be found.
        EXPECT_EQ(QueryText(path, "SELECT count(*) FROM publish_marks WHERE payload <> "
                                  "'{\"record_id\":' || record_id || '}'"),
                  "0");
    }
    // Each round reported at least one committed record, so fewer than 12 in the file would mean
    // that some were lost. It also keeps the counts of zero above from passing on an empty table.
    EXPECT_GE(std::stoi(QueryText(path, "SELECT count(*) FROM measurements")), kRounds);
}

// Each case makes a file that is not a usable store and opens it. The error must be of the right
// kind, the message must name the file and the reason, and the content must be the same
// afterwards.
TEST_F(StoreTest, FilesThatAreNoMeasurementStoreAreNamedAndLeftUntouched) {
    auto makeSqlite = [](const std::string& file, const char* sql) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        DataError error;
        const char* says;
    } cases[] = {
        {"notes.txt", [](const std::string& f) { WriteFile(f, std::string(3000, 'x') + "\n"); },
         DataError::NotDatabase, "not an SQLite database"},
        {"random.bin",
         [](const std::string& f) {
             // A fixed seed, so the bytes that are tried do not change from run to run.
             std::mt19937 random(7);
             std::string bytes(8192, '\0');
             for (char& c : bytes) {
                 c = static_cast<char>(random());
             }
             WriteFile(f, bytes);
         },
         DataError::NotDatabase, "not an SQLite database"},
        {"shop.sqlite3",
         [&](const std::string& f) {
             // No application id is set, so the tables are all there is to tell by; the message
             // must list them in this order.
             makeSqlite(f, "CREATE TABLE customers(name TEXT); CREATE TABLE orders(n);");
         },
         DataError::ForeignSchema, "another program (tables: customers, orders)"},
        {"foreign-id.sqlite3", [&](const std::string& f) { makeSqlite(f, "PRAGMA application_id = 42;"); },
         DataError::ForeignSchema, "another program"},
        {"newer.sqlite3",
         [&](const std::string& f) {
             // The application id is the one from the version 1 schema above, so the file counts
             // as tempmon's own. Version 7 is above the 2 that this store writes, and that alone
             // must make it refuse.
             makeSqlite(f, "PRAGMA application_id = 1414352196; PRAGMA user_version = 7; CREATE TABLE t(x);");
         },
         DataError::NewerSchema, "newer version of tempmon wrote it (schema version 7"},
        {"half.sqlite3",
         [&](const std::string& f) {
             // The id and the version are right and a sessions table is there, but measurements is
             // missing. A matching header alone must not be enough.
             makeSqlite(
                 f, "PRAGMA application_id = 1414352196; PRAGMA user_version = 1; CREATE TABLE sessions(x);");
         },
         DataError::ForeignSchema, "tables are missing"},
        {"a-folder", [](const std::string& f) { mkdir(f.c_str(), 0755); }, DataError::Io, "it is a folder"},
    };
    for (const Case& c : cases) {
        const std::string file = folder / c.name;
        c.make(file);
        // Read after the case has made its file and before the store sees it, for the comparison
        // at the end of the loop.
        const std::string before = ReadFile(file);
        MeasurementStore store;
        const DataStatus status = store.Open(file);
        EXPECT_EQ(status.Error(), c.error) << c.name << ": " << status.Message();
        // The prefix is 33 characters long with its last blank, so the path has to follow it
        // directly. If both texts were missing, the check would still fail: npos + 33 wraps around
        // to 32, which is not npos.
        EXPECT_EQ(status.Message().find(file),
                  status.Message().find("Cannot open the measurement file ") + 33)
            << status.Message();
        EXPECT_NE(status.Message().find(c.says), std::string::npos) << status.Message();
        EXPECT_FALSE(store.IsOpen());
        EXPECT_EQ(ReadFile(file), before) << c.name << " was changed";
        MeasurementRecord record = Measured(1772438400, 20, 120);
        EXPECT_FALSE(store.Append(record)) << "a store that did not open takes no record";
    }
}

// Three connections share one file: two stores, and a plain one that takes the write lock. The
// stores must get along with each other, the blocked one must refuse its record with a clear
// message, and the same store must work again once the lock is gone.
TEST_F(StoreTest, AWriterHoldingTheFileDelaysThenRefusesARecordAndTheStoreGoesOnAfterwards) {
    MeasurementStore first;
    MeasurementStore second;
    ASSERT_TRUE(first.Open(path, 50));
    ASSERT_TRUE(second.Open(path, 50));
    // Two programs taking turns share the file, each with its own session.
    MeasurementRecord a = Measured(1772438400, 20, 120);
    MeasurementRecord b = Measured(1772438401, 21, 122);
    ASSERT_TRUE(first.Append(a));
    ASSERT_TRUE(second.Append(b));
    EXPECT_NE(a.session, b.session);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once, although nothing is written. A plain BEGIN would
    // take no lock yet, and the append below would go through.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    MeasurementRecord blocked = Measured(1772438402, 22, 124);
    const DataStatus status = first.Append(blocked);
    EXPECT_EQ(status.Error(), DataError::Locked);
    EXPECT_EQ(status.Message(),
              "Cannot store the measurement in " + path + ": another program is writing to it");
    std::vector<MeasurementRecord> records;
    EXPECT_TRUE(second.Records(records)) << "reading goes on while another program writes";
    EXPECT_EQ(records.size(), 2u);
    // Ends the empty transaction and so gives the write lock back.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The same record is offered again. The refusal must not have cost the store its session, so
    // the record joins the one that the store's first record opened, and the file then holds 2 + 1
    // = 3 records.
    EXPECT_TRUE(first.Append(blocked));
    EXPECT_EQ(blocked.session, a.session);
    ASSERT_TRUE(first.Records(records));
    EXPECT_EQ(records.size(), 3u);
}

// A second program that looks at the file while the first makes it must find either nothing or a whole
// measurement file: never an empty file, nor one whose header is written but not its tables and marks.
TEST_F(StoreTest, ANewFileIsNeverSeenHalfMadeByAnotherProgram) {
    constexpr int kFiles = 30;
    // The maker and the watching process work out the same names from the number, so nothing has
    // to pass between them.
    auto name = [&](int i) { return folder / ("m" + std::to_string(i) + ".sqlite3"); };
    const pid_t maker = fork();
    ASSERT_GE(maker, 0);
    if (maker == 0) {
        for (int i = 0; i < kFiles; ++i) {
            MeasurementStore store;
            if (!store.Open(name(i))) {
                _exit(2);
            }
        }
        _exit(0);
    }
    // Raw reads only: this process holds no SQLite connection whose locks a close could drop.
    std::vector<std::string> halfMade;
    int status = 0;
    // The maker is asked about before the files are looked at, so one full round of looks still
    // follows its end, and the last files made are not missed.
    for (bool makerDone = false; !makerDone;) {
        // With WNOHANG, waitpid returns 0 at once while the maker is still running, which keeps
        // this loop looking without a pause.
        makerDone = waitpid(maker, &status, WNOHANG) == maker;
        for (int i = 0; i < kFiles; ++i) {
            const int fd = open(name(i).c_str(), O_RDONLY | O_CLOEXEC);
            // A file that is not there yet is one of the two allowed findings.
            if (fd < 0) {
                continue;
            }
            unsigned char header[100] = {};
            const ssize_t got = read(fd, header, sizeof header);
            close(fd);
            // Offsets from SQLite's file header: the 16 bytes of the opening text with its zero, 2
            // at 18 and 19 for WAL mode, the application id at 68 to 71 and the lowest byte of the
            // schema version at 63. The id has its highest byte first: 1414352196 is 0x544D4D44.
            // An empty file gives 0 bytes read and so counts as half made.
            const bool whole = got == 100 && std::memcmp(header, "SQLite format 3", 16) == 0 &&
                               header[18] == 2 && header[19] == 2 && header[68] == 0x54 &&
                               header[69] == 0x4D && header[70] == 0x4D && header[71] == 0x44 &&
                               header[63] == MeasurementStore::kSchemaVersion;
            if (!whole) {
                halfMade.push_back(name(i) + " (" + std::to_string(got) + " bytes read)");
            }
        }
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(halfMade.empty()) << halfMade.size() << " looks at a half-made file, first "
                                  << halfMade.front();
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(QueryText(name(i), "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(QueryText(name(i), "SELECT count(*) FROM sqlite_schema"), "4"); // two tables, two indexes
    }
}

// Several programs started at the same moment on a file that does not exist yet: each opens it, stores its
// records in a session of its own, and the file is sound with all of them.
TEST_F(StoreTest, ProgramsMakingAndWritingAFreshFileAtOnceEachStoreEveryRecordInASoundFile) {
    constexpr int kFiles = 10;
    constexpr int kPrograms = 6;
    constexpr int kRecords = 3;
    for (int f = 0; f < kFiles; ++f) {
        // Only the names are built here. The folder and the file are left to the programs, so they
        // race to make both.
        const std::string subfolder = folder / ("run" + std::to_string(f));
        const std::string file = subfolder + "/measurements.sqlite3";
        // Works as a starting gate: nothing is written to it, and the children wait for its end of
        // data.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> programs;
        for (int p = 0; p < kPrograms; ++p) {
            const pid_t program = fork();
            ASSERT_GE(program, 0);
            if (program == 0) {
                // A read reports the end of the data once all copies of the write end are closed.
                // A child that kept its own would wait for itself forever, and no other child
                // could start either.
                close(gate[1]);
                char go = 0;
                (void)!read(gate[0], &go, 1); // all start when the gate closes
                MeasurementStore store;
                if (!store.Open(file)) {
                    _exit(2);
                }
                for (int r = 0; r < kRecords; ++r) {
                    // Steps of 100 keep the programs' times apart: program 2 stores its record 1
                    // at 1772438400 + 201.
                    MeasurementRecord record = Measured(1772438400 + p * 100 + r, 20 + r, 120);
                    if (!store.Append(record)) {
                        _exit(3);
                    }
                }
                _exit(0);
            }
            programs.push_back(program);
        }
        close(gate[0]);
        // Opens the gate. The parent held the write end until all the programs had been forked, so
        // none of them could start ahead of the rest.
        close(gate[1]);
        for (pid_t program : programs) {
            int status = 0;
            // Waits for the programs one by one, so the file is checked after the last of them has
            // ended.
            waitpid(program, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "file " << f << ": a program could not " << (WEXITSTATUS(status) == 2 ? "open" : "store");
        }
        EXPECT_EQ(QueryText(file, "PRAGMA integrity_check"), "ok") << "file " << f;
        EXPECT_EQ(QueryText(file, "SELECT count(*) FROM measurements"), std::to_string(kPrograms * kRecords));
        // The six programs must show up as six sessions: a shared one would make this smaller, and
        // the count of 18 records above would not reveal it.
        EXPECT_EQ(QueryText(file, "SELECT count(DISTINCT session_id) FROM measurements"),
                  std::to_string(kPrograms));
        // Looks through the whole folder, because a program that lost the race to make the file
        // must clear away its own files as well.
        for (const std::string& entry : FolderEntries(subfolder)) {
            EXPECT_EQ(entry.find(".new-"), std::string::npos) << "left behind: " << entry;
        }
    }
}

// Records that the file cannot take while another program holds it wait, and are written in the order
// they came, before any later one: with the next record, or by the flush at the end.
TEST_F(StoreTest, RecordsWaitWhileAnotherProgramHoldsTheFileAndAreStoredInOrderOnceItLetsGo) {
    // The same course is run twice and differs in what ends the waiting: another record, or a
    // flush without one.
    const struct {
        const char* name;
        bool nextRecord;
    } cases[] = {{"the next record", true}, {"the flush at the end", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder / (std::string(c.nextRecord ? "next" : "flush") + ".sqlite3");
        StoreBacklog backlog;
        ASSERT_TRUE(backlog.Open(file, 20));
        // Stored at once while the file is free, so the records that wait later have an earlier
        // one to come after. The number passed along is a key by which the backlog names the
        // record later.
        StoreBacklog::Outcome outcome = backlog.Store(Measured(1772438401, 21, 121), 1);
        EXPECT_GT(outcome.storedId, 0);
        HeldStoreFile other(file);
        ASSERT_TRUE(other.Held());
        for (int key = 2; key <= 4; ++key) {
            outcome = backlog.Store(Measured(1772438400 + key, 20 + key, 120 + key), key);
            EXPECT_EQ(outcome.storedId, 0);
            EXPECT_EQ(outcome.status.Error(), DataError::Locked) << outcome.status.Message();
            // Only the record that starts the waiting, key 2, reports falling behind. Keys 3 and 4
            // find the backlog waiting already, so a caller that shows a message for this shows it
            // once.
            EXPECT_EQ(outcome.fellBehind, key == 2);
            EXPECT_FALSE(outcome.caughtUp);
        }
        EXPECT_EQ(backlog.WaitingKeys(), (std::vector<int64_t>{2, 3, 4}));
        other.Release();
        outcome = c.nextRecord ? backlog.Store(Measured(1772438405, 25, 125), 5) : backlog.Flush();
        EXPECT_TRUE(outcome.status) << outcome.status.Message();
        EXPECT_TRUE(outcome.caughtUp);
        // Flush brings no record of its own, so it has no stored id to give; in the other case
        // this is the id of key 5. The three that waited are in the late list either way.
        EXPECT_EQ(outcome.storedId > 0, c.nextRecord);
        ASSERT_EQ(outcome.late.size(), 3u);
        EXPECT_EQ(backlog.Waiting(), 0u);
        EXPECT_EQ(backlog.Lost(), 0u);
        std::vector<MeasurementRecord> stored;
        // Store without arguments gives the store behind the backlog, not to be confused with the
        // call that takes a record.
        ASSERT_TRUE(backlog.Store().Records(stored));
        // One record from before the lock and three that waited make 4; the next record makes it
        // 5.
        ASSERT_EQ(stored.size(), c.nextRecord ? 5u : 4u);
        for (size_t i = 0; i < stored.size(); ++i) {
            // The times were handed over one second apart, so row i must hold 1772438401 + i. A
            // later record that got in ahead of the waiting ones would break the series.
            EXPECT_EQ(stored[i].unixTime, 1772438401 + static_cast<int64_t>(i)) << "stored out of order";
            EXPECT_EQ(stored[i].session, stored[0].session);
            // Rows 1 to 3 are the ones that waited. Row 2 belongs to late[1] with key 3, and its
            // id must be the one in the file, so that a caller can match the key to the stored
            // record.
            if (i >= 1 && i <= 3) {
                EXPECT_EQ(outcome.late[i - 1].key, static_cast<int64_t>(i + 1));
                EXPECT_EQ(outcome.late[i - 1].record.id, stored[i].id);
            }
        }
    }
}

TEST_F(StoreTest, PastItsBoundTheBacklogGivesUpTheOldestWaitingRecordsAndCountsThemLost) {
    // At most three records may wait.
    StoreBacklog backlog(3);
    ASSERT_TRUE(backlog.Open(path, 20));
    HeldStoreFile other(path);
    ASSERT_TRUE(other.Held());
    for (int key = 1; key <= 5; ++key) {
        const StoreBacklog::Outcome outcome = backlog.Store(Measured(1772438400 + key, 20, 120), key);
        // Keys 1 to 3 fill the backlog. Key 4 pushes out key 1 and key 5 pushes out key 2, one
        // each, which leaves 3, 4 and 5 waiting and 2 lost.
        EXPECT_EQ(outcome.dropped, key > 3 ? 1u : 0u) << key;
    }
    EXPECT_EQ(backlog.Lost(), 2u);
    EXPECT_EQ(backlog.WaitingKeys(), (std::vector<int64_t>{3, 4, 5}));
    other.Release();
    const StoreBacklog::Outcome outcome = backlog.Flush();
    ASSERT_EQ(outcome.late.size(), 3u);
    EXPECT_EQ(outcome.late.front().key, 3);
    EXPECT_EQ(backlog.Lost(), 2u) << "the given-up records stay counted";
    // The keys were added to the base time, so subtracting it gives back the keys of the records
    // that reached the file.
    EXPECT_EQ(QueryText(path, "SELECT group_concat(unix_time - 1772438400) FROM measurements"), "3,4,5");
}

// Moves the store tests onto a small tmpfs, where the disk can really be filled or made read-only.
// The path set by the base fixture is replaced by one on the mount. Where such a mount cannot be
// made, the tests are skipped with the reason.
class StoreOnScratchMountTest : public StoreTest {
protected:
    void SetUp() override {
        // Overriding SetUp replaces the base version, so it has to be called by hand, or the time
        // zone would not be set.
        StoreTest::SetUp();
        const std::string why = ScratchMount::Unavailable();
        if (!why.empty()) {
            // Returns from SetUp, and googletest then leaves out the test body, so no test gets to
            // use mount while it is still null.
            GTEST_SKIP() << why;
        }
        // 262144 bytes: enough for a fresh store with some records, and quickly filled.
        mount = std::make_unique<ScratchMount>(folder / "mnt", 256 * 1024);
        path = mount->Folder() + "/measurements.sqlite3";
    }
    // A member of the derived class is destroyed before those of the base, so the file system is
    // detached before the folder it lies in goes away.
    std::unique_ptr<ScratchMount> mount;
};

TEST_F(StoreOnScratchMountTest, AFullDiskRefusesTheRecordKeepsTheEarlierOnesAndRecovers) {
    MeasurementStore store;
    ASSERT_TRUE(store.Open(path));
    MeasurementRecord before = Measured(1772438400, 20, 120);
    ASSERT_TRUE(store.Append(before));
    const std::string filler = mount->FillUp();
    // Starts out as success, which the loop condition needs for its first pass.
    DataStatus status;
    // The write-ahead log may still have room for a few records in the pages it holds.
    for (int i = 0; i < 100 && status; ++i) {
        MeasurementRecord record = Measured(1772438401 + i, 21, 122);
        // The long reader name uses up the remaining log pages quickly, so the full disk shows
        // well before the 100 tries are over.
        record.reader = std::string(2000, 'r');
        status = store.Append(record);
    }
    EXPECT_EQ(status.Error(), DataError::DiskFull);
    EXPECT_EQ(status.Message(), "Cannot store the measurement in " + path + ": the disk is full");
    // FillUp has closed the file, so removing its name frees the space at once.
    unlink(filler.c_str());
    MeasurementRecord after = Measured(1772438500, 22, 124);
    EXPECT_TRUE(store.Append(after)) << "room again: the same store stores again";
    store.Close();
    EXPECT_EQ(QueryText(path, "PRAGMA integrity_check"), "ok");
    // The record stored before the disk filled up must still be there with its value; SQLite
    // prints the REAL 20 as 20.0.
    EXPECT_EQ(QueryText(path, "SELECT celsius FROM measurements WHERE id = 1"), "20.0");
}

TEST_F(StoreOnScratchMountTest, RecordsWaitWhileTheDiskIsFullAndEveryOneIsStoredOnceThereIsRoom) {
    StoreBacklog backlog;
    ASSERT_TRUE(backlog.Open(path));
    // Goes up by one with each record handed over, stored or waiting, so its distance from the
    // start is the number of records the file must hold in the end.
    int64_t time = 1772438400;
    ASSERT_GT(backlog.Store(Measured(time++, 20, 120)).storedId, 0);
    const std::string filler = mount->FillUp();
    // The write-ahead log may still have room for a few records in the pages it holds.
    int waitingFrom = 0;
    // Goes on until four records wait; the limit of 100 keeps the loop from running forever if the
    // disk does not turn out full.
    for (int i = 0; i < 100 && backlog.Waiting() < 4; ++i) {
        MeasurementRecord record = Measured(time++, 21, 122);
        record.reader = std::string(2000, 'r');
        const StoreBacklog::Outcome outcome = backlog.Store(record);
        if (outcome.fellBehind) {
            // Kept for the message of the last check, to show how many long records had still
            // fitted into the log.
            waitingFrom = i;
            EXPECT_EQ(outcome.status.Error(), DataError::DiskFull) << outcome.status.Message();
        }
    }
    ASSERT_EQ(backlog.Waiting(), 4u);
    unlink(filler.c_str());
    // There is room again, so this call writes the four waiting records first and then its own,
    // which is not counted as late.
    const StoreBacklog::Outcome outcome = backlog.Store(Measured(time++, 22, 124));
    EXPECT_TRUE(outcome.caughtUp) << outcome.status.Message();
    EXPECT_EQ(outcome.late.size(), 4u);
    backlog.Store().Close();
    EXPECT_EQ(QueryText(path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QueryText(path, "SELECT count(*) FROM measurements"), std::to_string(time - 1772438400));
    // The first record has id 1 and offset 0, so the record with id k must lie k - 1 seconds after
    // the start. Any swap in the order makes this count more than zero.
    EXPECT_EQ(QueryText(path, "SELECT count(*) FROM measurements WHERE unix_time - 1772438400 <> id - 1"),
              "0")
        << "stored out of order (waiting from " << waitingFrom << ")";
}

// No file can be made on a full disk: the records wait, the file is made at the next chance, and the
// attempt leaves nothing behind.
TEST_F(StoreOnScratchMountTest, AFileThatCannotBeMadeOnAFullDiskIsMadeAtTheNextChance) {
    // The disk is filled before the store is opened for the first time, so there is not even a
    // file to begin with.
    const std::string filler = mount->FillUp();
    StoreBacklog backlog;
    const DataStatus opened = backlog.Open(path);
    EXPECT_EQ(opened.Error(), DataError::DiskFull) << opened.Message();
    // MayPass tells errors that can clear up by themselves from lasting ones; a full disk is among
    // the former, so it makes sense to keep records waiting.
    EXPECT_TRUE(StoreBacklog::MayPass(opened));
    // Even without a file, the backlog takes the record and keeps it.
    EXPECT_TRUE(backlog.Store(Measured(1772438400, 20, 120), 1).fellBehind);
    // The filler must be the only entry: neither the failed opening nor the attempt to store may
    // leave a partly made file.
    EXPECT_EQ(FolderEntries(mount->Folder()), std::vector<std::string>{"filler"});
    unlink(filler.c_str());
    // This call makes the file, then writes the waiting record and its own. Only key 1 is late,
    // and the order of the temperatures below confirms which went first.
    const StoreBacklog::Outcome outcome = backlog.Store(Measured(1772438401, 21, 121), 2);
    EXPECT_TRUE(outcome.caughtUp) << outcome.status.Message();
    ASSERT_EQ(outcome.late.size(), 1u);
    EXPECT_EQ(outcome.late[0].key, 1);
    EXPECT_EQ(QueryText(path, "SELECT group_concat(celsius) FROM measurements"), "20.0,21.0");
}

// An update that cannot be written changes nothing: the file stays at version 1, byte for byte, and the
// message says what could not be done and why.
TEST_F(StoreOnScratchMountTest, AVersion1FileThatCannotBeUpdatedStaysAsItWasAndTheReasonIsSaid) {
    MakeVersion1File(path);
    const std::string before = ReadFile(path);
    // Both failures must start with the same words and differ only in the reason, so the two
    // comparisons below share this text.
    const std::string prefix = "Cannot update the measurement file " + path + " from schema version 1 to 2: ";
    {
        // Another program has the file open (as a window would), so its log and index exist; only the
        // update's pages find no room.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // Opening a connection does not touch the file yet; the first query does, and it creates
        // the log and index. It has to run before FillUp takes the last free page.
        ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM measurements", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        const std::string filler = mount->FillUp();
        MeasurementStore store;
        const DataStatus full = store.Open(path);
        EXPECT_EQ(full.Error(), DataError::DiskFull) << full.Message();
        EXPECT_EQ(full.Message(), prefix + "the disk is full");
        EXPECT_FALSE(store.IsOpen());
        sqlite3_close(other);
        unlink(filler.c_str());
    }
    // The bytes prove that the main file is untouched, and the version query that SQLite still
    // reads it as version 1.
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(QueryText(path, "PRAGMA user_version"), "1");

    // The kernel refuses to make a mount read-only while a file on it is open for writing, so the
    // connections used above have to be closed by now.
    mount->RemountReadOnly();
    MeasurementStore store;
    const DataStatus readOnly = store.Open(path);
    EXPECT_EQ(readOnly.Error(), DataError::ReadOnly) << readOnly.Message();
    EXPECT_EQ(readOnly.Message(), prefix + "it lies on a read-only file system");
    EXPECT_EQ(ReadFile(path), before);
}

// One path has a store with a record and the other has no file. Both must give the same kind of
// error, with the path and the reason, although one fails on an existing file and the other on
// making a new one.
TEST_F(StoreOnScratchMountTest, AReadOnlyFolderIsNamedForANewAndAnExistingFile) {
    {
        // The scope closes the store before the remount, which would fail with the file still open
        // for writing.
        MeasurementStore store;
        ASSERT_TRUE(store.Open(path));
        MeasurementRecord record = Measured(1772438400, 20, 120);
        ASSERT_TRUE(store.Append(record));
    }
    mount->RemountReadOnly();
    for (const std::string& file : {path, mount->Folder() + "/new.sqlite3"}) {
        MeasurementStore store;
        const DataStatus status = store.Open(file);
        EXPECT_EQ(status.Error(), DataError::ReadOnly) << status.Message();
        // The path has to be followed by a colon, so the message names this very file and not
        // merely its folder.
        EXPECT_NE(status.Message().find(file + ": "), std::string::npos) << status.Message();
        EXPECT_NE(status.Message().find("read-only file system"), std::string::npos) << status.Message();
    }
}

} // namespace
