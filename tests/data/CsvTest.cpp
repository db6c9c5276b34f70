// The history CSV and the file writing every export uses.

#include "Csv.h"
#include "DataTestSupport.h"
#include "HistoryCsv.h"
#include "IsoTime.h"
#include "MeasurementPageView.h"
#include "MeasurementStore.h"
#include "OutputFile.h"
#include "UtcZone.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Names are sorted because readdir gives them in no fixed order. Hidden files stay in the list, so
// a partial file left under a dotted name would show up in the tests that compare it.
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
    // The other two records are copies of this one, so each sets only what differs from it.
    MeasurementRecord warm;
    warm.id = 1;
    warm.session = 1;
    warm.time = "2026-03-02T09:00:00+01:00";
    warm.tagUid = "E03E48201A2B3C4D";
    warm.celsius = 23.5;
    warm.rawSample = 127;
    warm.loadTimeMs = 3000;
    warm.reader = "Lab \"north\", bench 2";
    warm.port = "COM6";
    MeasurementRecord cold = warm;
    cold.id = 2;
    cold.time = "2026-03-02T09:01:30+01:00";
    cold.celsius = -0.25;
    // A raw sample of 0 is a value and is written as 0; only an optional without a value gives an
    // empty cell.
    cold.rawSample = 0;
    cold.reader = "RKB\r\nCOM6";
    cold.port = "192.168.1.10:10001";
    MeasurementRecord failed = warm;
    failed.id = 3;
    failed.session = 2;
    // The local_time column repeats the record's own clock, 09:03:00, and does not convert the
    // -04:30 to another zone.
    failed.time = "2026-03-02T09:03:00-04:30";
    failed.celsius.reset();
    failed.rawSample.reset();
    failed.failure = "Bat Error";
    failed.loadTimeMs = 0;
    failed.reader = "";
    failed.port = "";
    // Records end in CRLF. A comma, a quote or a line break puts a cell in quotes, with inner
    // quotes doubled and the CRLF inside the reader name kept as it is. The colon in the port
    // needs no quotes. Temperatures get two decimals, so 23.5 becomes 23.50.
    const std::string text =
        "record,session,time,tag_uid,temperature_c,failure,raw_sample,load_time_ms,reader,port,local_time\r\n"
        "1,1,2026-03-02T09:00:00+01:00,E03E48201A2B3C4D,23.50,,127,3000,\"Lab \"\"north\"\", bench 2\",COM6,"
        "2026-03-02 09:00:00\r\n"
        "2,1,2026-03-02T09:01:30+01:00,E03E48201A2B3C4D,-0.25,,0,3000,\"RKB\r\nCOM6\",192.168.1.10:10001,"
        "2026-03-02 09:01:30\r\n"
        "3,2,2026-03-02T09:03:00-04:30,E03E48201A2B3C4D,,Bat Error,,0,,,2026-03-02 09:03:00\r\n";
    EXPECT_EQ(HistoryCsv::Text({warm, cold, failed}), text);
    // For a spreadsheet that reads UTF-8 only after a byte-order mark: the same text behind one.
    EXPECT_EQ(HistoryCsv::Text({warm, cold, failed}, true), "\xEF\xBB\xBF" + text);
}

TEST(IsoTimeTest, TheWallClockIsTheTimesOwnDateAndTimeWithoutTheZoneAndNothingForOtherText) {
    // The text must have two-digit fields, the T and the seconds. A missing part gives an empty
    // result, not a guess: 08:00 without seconds and the month written as 3 both come back empty.
    const struct {
        const char* iso;
        const char* wallClock;
    } cases[] = {
        {"2026-03-02T09:05:00+01:00", "2026-03-02 09:05:00"},
        {"2026-03-02T03:30:00-04:30", "2026-03-02 03:30:00"},
        {"2026-03-02T08:00:00Z", "2026-03-02 08:00:00"},
        {"2026-03-02T08:00", ""},
        {"2026-03-02 08:00:00", ""},
        {"2026-3-02T08:00:00+00:00", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsoTime::WallClock(c.iso), c.wallClock) << c.iso;
    }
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
    // tzset makes the C library take up the changed TZ. The moment is 08:00 UTC throughout, so
    // NPT-5:45 adds 5:45 and gives 13:45, while XYZ4:30 takes 4:30 off and gives 03:30.
    for (const auto& c : cases) {
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(IsoTime::Local(1772438400), c.expected) << c.zone;
    }
    // The last zone of the table would otherwise stay in force for the tests that run after this
    // one in the same process.
    PinTimeZoneToUtc();
}

TEST(IsoTimeTest, TheWindowsDatesHaveASpaceForTheTAndOtherTextStaysAsItIs) {
    // Only a T between a full date and a time is replaced. 2026-03-02T has no time after it and
    // 20x6 is no year, so both stay, and text after the time is passed through unchanged.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"2026-03-02T09:00:00+01:00", "2026-03-02 09:00:00+01:00"},
        {"2026-03-02T09:00:00Z 31.50 \xC2\xB0"
         "C above limit",
         "2026-03-02 09:00:00Z 31.50 \xC2\xB0"
         "C above limit"},
        {"T", "T"},
        {"Temperature 2026T", "Temperature 2026T"},
        {"20x6-03-02T09:00", "20x6-03-02T09:00"},
        {"2026-03-02T", "2026-03-02T"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsoTime::Spaced(c.text), c.shown) << c.text;
    // The same moment as in the test above, made into local time with the space already in place.
    EXPECT_EQ(IsoTime::LocalShown(1772438400), "2026-03-02 08:00:00+00:00");
}

TEST(HistoryCsvTest, ExportsOneSessionOrAllFromTheStore) {
    PinTimeZoneToUtc();
    ScratchFolder folder;
    // Each pass opens the store anew, and its record goes into a new session: run 0 gives record 1
    // in session 1, run 1 gives record 2 in session 2. The store is closed at the end of each
    // pass.
    for (int run = 0; run < 2; ++run) {
        MeasurementStore store;
        ASSERT_TRUE(store.Open(folder / "m.sqlite3"));
        MeasurementRecord record;
        // Only the Unix time is set; the time text in the export follows from it in the local
        // zone, which is why the zone is pinned first. Run 1 is 3600 seconds later, 09:00.
        record.unixTime = 1772438400 + run * 3600;
        record.tagUid = "E03E48201A2B3C4D";
        record.celsius = 20 + run;
        record.rawSample = 120 + 2 * run;
        record.reader = "RKB";
        record.port = run == 0 ? "COM6" : "";
        ASSERT_TRUE(store.Append(record));
    }
    MeasurementStore store;
    ASSERT_TRUE(store.Open(folder / "m.sqlite3"));
    ASSERT_TRUE(HistoryCsv::Export(store, MeasurementStore::kAllSessions, folder / "all.csv", false));
    // The last argument asks for the byte-order mark. The record keeps its stored number 2
    // although it is the only one in this file.
    ASSERT_TRUE(HistoryCsv::Export(store, 2, folder / "second.csv", false, {}, true));
    const std::string header = "record,session,time,tag_uid,temperature_c,failure,raw_sample,load_time_ms,"
                               "reader,port,local_time\r\n";
    const std::string first =
        "1,1,2026-03-02T08:00:00+00:00,E03E48201A2B3C4D,20.00,,120,0,RKB,COM6,2026-03-02 08:00:00\r\n";
    const std::string second =
        "2,2,2026-03-02T09:00:00+00:00,E03E48201A2B3C4D,21.00,,122,0,RKB,,2026-03-02 09:00:00\r\n";
    EXPECT_EQ(ReadFile(folder / "all.csv"), header + first + second);
    EXPECT_EQ(ReadFile(folder / "second.csv"), "\xEF\xBB\xBF" + header + second);
}

TEST(OutputFileTest, NeverReplacesAFileUnlessAllowedAndLeavesNoPartialFiles) {
    ScratchFolder folder;
    const std::string target = folder / "report.txt";
    WriteFile(target, "earlier\n");
    // Without permission to overwrite, the status names the path and the reason, and the earlier
    // content must be untouched.
    const DataStatus refused = OutputFile::WriteWhole(target, "new\n", false);
    EXPECT_EQ(refused.Error(), DataError::Exists);
    EXPECT_EQ(refused.Message(), "Cannot write " + target + ": the file exists already");
    EXPECT_EQ(ReadFile(target), "earlier\n");

    EXPECT_TRUE(OutputFile::WriteWhole(target, "new\n", true));
    EXPECT_EQ(ReadFile(target), "new\n");

    {
        // The object goes out of scope without a Commit, so neither never.csv nor a partial file
        // may remain. The folder listing at the end of the test checks this.
        OutputFile abandoned;
        ASSERT_TRUE(abandoned.Open(folder / "never.csv", false));
        abandoned.Write("half a table");
    }
    // A file that appeared while the export was being written is not replaced either.
    OutputFile raced;
    // The path is free at this point, so Open succeeds. Commit has to look again, because a file
    // can appear between the two calls.
    ASSERT_TRUE(raced.Open(folder / "raced.csv", false));
    raced.Write("ours");
    WriteFile(folder / "raced.csv", "theirs");
    EXPECT_EQ(raced.Commit().Error(), DataError::Exists);
    EXPECT_EQ(ReadFile(folder / "raced.csv"), "theirs");
    // The raced object is still alive here, so its partial file must be gone as soon as Commit
    // fails, not only when the object is destroyed.
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"raced.csv", "report.txt"}));
}

TEST(OutputFileTest, PathsThatCannotBeWrittenAreNamedWithTheReason) {
    ScratchFolder folder;
    WriteFile(folder / "plain", "x");
    // Each case fails for its folder path, not for an existing file: overwriting is allowed below,
    // so Exists cannot be the reason. The file named plain stands where a folder is needed.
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

TEST(HistoryCsvTest, TextCellsASpreadsheetWouldRunAreWrittenAsTextAndNumbersStayNumbers) {
    // A cell that begins with =, +, -, @ or a tab gets an apostrophe in front unless the whole
    // text is a number: -2+3 becomes '-2+3, but -12.50 stays. Only the start counts, so a=b is
    // unchanged. Quoting comes after this, which puts the apostrophe inside the quotes.
    const struct {
        std::string text;
        std::string cell;
    } cases[] = {
        {"=cmd|\"/Ccalc\"!,", "\"'=cmd|\"\"/Ccalc\"\"!,\""},
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1+2", "'+1+2"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1+1", "'\t=1+1"},
        {"-", "'-"},
        {"-12.50", "-12.50"}, // a number in a text column (the summary's values) stays a number
        {"+3", "+3"},
        {"Bat Error", "Bat Error"},
        {"a=b", "a=b"},
    };
    for (const auto& c : cases) {
        std::string out;
        // Only the one cell is written, without a separator or record end, so the output can be
        // compared with the cell alone.
        CsvRecord(out).Text(c.text);
        EXPECT_EQ(out, c.cell) << c.text;
    }

    // Through the history export: what a hostile reader put in the text columns, next to a negative
    // temperature that must stay a number.
    MeasurementResult result;
    result.completed = true;
    result.measured = true;
    result.celsius = -12.5;
    result.rawSample = 40;
    result.uid = "=cmd|\"/Ccalc\"!,";
    // The control bytes are turned into names such as [ESC] when the record is made; the
    // apostrophe is added only when the CSV is written. The expected reader cell shows both.
    MeasurementRecord record = MeasurementRecord::Of(result, "@RKB\x1b]52;c;cm0gLXJmIH4=\x07", "=COM1");
    // No store has numbered this record, so the test sets its number, session and time itself.
    record.id = 1;
    record.session = 1;
    record.time = "2026-03-02T09:00:00+01:00";
    // The temperature column is written as a number, so -12.5 becomes -12.50 without an
    // apostrophe, although it begins with a minus.
    EXPECT_EQ(
        HistoryCsv::Text({record}),
        "record,session,time,tag_uid,temperature_c,failure,raw_sample,load_time_ms,reader,port,local_time\r\n"
        "1,1,2026-03-02T09:00:00+01:00,\"'=cmd|\"\"/Ccalc\"\"!,\",-12.50,,40,0,"
        "'@RKB[ESC]]52;c;cm0gLXJmIH4=[BEL],'=COM1,2026-03-02 09:00:00\r\n");
}

TEST(MeasurementRecordTest, ReaderTextsAreStoredInUtf8WithControlBytesByName) {
    MeasurementResult result;
    // The byte 9D stands alone and is not valid UTF-8, so it becomes U+FFFD, the bytes EF BF BD.
    // ESC is valid UTF-8 but a control byte, so it gets its name.
    result.uid = "E0\x1b[2J\x9d";
    result.failure = "Reading UID Bank - Error\x07";
    const MeasurementRecord record = MeasurementRecord::Of(result, "RKB\r\nCOM6", "/dev/pts/4\x1b");
    EXPECT_EQ(record.tagUid, "E0[ESC][2J\xEF\xBF\xBD");
    EXPECT_EQ(record.failure, "Reading UID Bank - Error[BEL]");
    EXPECT_EQ(record.reader, "RKB[CR][LF]COM6");
    EXPECT_EQ(record.port, "/dev/pts/4[ESC]");
}

// What is at an output path that is not a regular file is never replaced, with or without permission to
// overwrite; the reason names what it is.
TEST(OutputFileTest, TargetsThatAreNoRegularFileAreRefusedWithWhatTheyAre) {
    ScratchFolder folder;
    // An ordinary open of a pipe for writing waits for a reader. The kind of the target has to be
    // found out before opening it, or this test would hang.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((folder / "folder").c_str(), 0700), 0);
    // The machine's /dev/null is only ever looked at through this link, never written.
    ASSERT_EQ(symlink("/dev/null", (folder / "null").c_str()), 0);
    ASSERT_EQ(symlink("nowhere/file.img", (folder / "dangling").c_str()), 0);
    ASSERT_EQ(symlink("folder", (folder / "to-folder").c_str()), 0);
    // A link to itself: following it fails with ELOOP, whose system text ends the expected reason.
    ASSERT_EQ(symlink("loop", (folder / "loop").c_str()), 0);
    const struct {
        std::string name;
        std::string reason;
        mode_t kind; // what lstat finds there afterwards
    } cases[] = {
        {"pipe", "it is a named pipe (FIFO), not a regular file", S_IFIFO},
        {"folder", "it is a folder", S_IFDIR},
        {"null", "it is a symbolic link to /dev/null, which is a character device, not a regular file",
         S_IFLNK},
        {"dangling", "it is a symbolic link to nowhere/file.img, which does not exist", S_IFLNK},
        {"to-folder", "it is a symbolic link to folder, which is a folder, not a regular file", S_IFLNK},
        {"loop", "it is a symbolic link to loop that cannot be followed: Too many levels of symbolic links",
         S_IFLNK},
    };
    // Permission to overwrite must make no difference here. Both passes expect Io, not Exists,
    // because allowing the overwrite would not help.
    for (const bool overwrite : {false, true}) {
        for (const auto& c : cases) {
            const DataStatus status = OutputFile::WriteWhole(folder / c.name, "16 00008001\n", overwrite);
            EXPECT_EQ(status.Error(), DataError::Io) << c.name;
            EXPECT_EQ(status.Message(), "Cannot write " + (folder / c.name) + ": " + c.reason);
            // lstat looks at the link itself and not at its target, so a link replaced by a
            // regular file would be noticed.
            struct stat info {};
            ASSERT_EQ(lstat((folder / c.name).c_str(), &info), 0) << c.name;
            EXPECT_EQ(info.st_mode & S_IFMT, c.kind) << c.name;
        }
    }
    struct stat null {};
    ASSERT_EQ(stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    // The twelve refused writes have left no partial file beside the targets.
    EXPECT_EQ(FolderEntries(folder.Path()),
              (std::vector<std::string>{"dangling", "folder", "loop", "null", "pipe", "to-folder"}));
}

TEST(OutputFileTest, AReplacedFileKeepsItsPermissionsAndALinkedFileIsReplacedBehindItsLink) {
    ScratchFolder folder;
    ASSERT_EQ(mkdir((folder / "elsewhere").c_str(), 0700), 0);
    WriteFile(folder / "private.img", "old");
    // 0600 and 0640 differ from the 0644 that a new file commonly gets, so a replacement that did
    // not take over the old permissions would show.
    ASSERT_EQ(chmod((folder / "private.img").c_str(), 0600), 0);
    WriteFile(folder / "elsewhere/shared.img", "old");
    ASSERT_EQ(chmod((folder / "elsewhere/shared.img").c_str(), 0640), 0);
    ASSERT_EQ(symlink("elsewhere/shared.img", (folder / "link.img").c_str()), 0);
    ASSERT_EQ(symlink("link.img", (folder / "link-to-link.img").c_str()), 0);

    // A link to a regular file counts as an existing file: without permission the answer is
    // Exists, and the file behind the link keeps its content.
    EXPECT_EQ(OutputFile::WriteWhole(folder / "link.img", "new", false).Error(), DataError::Exists);
    EXPECT_EQ(ReadFile(folder / "elsewhere/shared.img"), "old");

    // The path written to, the file that must receive the bytes, and the permissions that file had
    // before. The last case goes through two links in a row.
    const struct {
        std::string written;
        std::string file;
        mode_t permissions;
    } cases[] = {
        {"private.img", "private.img", 0600},
        {"link.img", "elsewhere/shared.img", 0640},
        {"link-to-link.img", "elsewhere/shared.img", 0640},
    };
    for (const auto& c : cases) {
        // The text contains the name written to, so the second write to shared.img can be told
        // from the first.
        ASSERT_TRUE(OutputFile::WriteWhole(folder / c.written, "new " + c.written, true)) << c.written;
        EXPECT_EQ(ReadFile(folder / c.file), "new " + c.written);
        struct stat info {};
        ASSERT_EQ(stat((folder / c.file).c_str(), &info), 0);
        // The mask drops the file type and keeps the permission bits together with the set-id and
        // sticky bits.
        EXPECT_EQ(info.st_mode & 07777, c.permissions) << c.written;
    }
    struct stat link {};
    // Renaming a new file onto the link's own path would have turned the link into a regular file.
    ASSERT_EQ(lstat((folder / "link.img").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    ASSERT_EQ(lstat((folder / "link-to-link.img").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    // No hidden file left behind in either folder.
    EXPECT_EQ(FolderEntries(folder.Path()),
              (std::vector<std::string>{"elsewhere", "link-to-link.img", "link.img", "private.img"}));
    EXPECT_EQ(FolderEntries(folder / "elsewhere"), (std::vector<std::string>{"shared.img"}));
}

} // namespace
