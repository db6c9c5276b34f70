// The tag's logged samples as exported and summarised: the CSV read back by Python's csv module equals the
// report's tables, the summary numbers are the hand-computed ones, the saved report keeps its bytes.

#include "DataTestSupport.h"
#include "MonitorReport.h"
#include "MonitorSummary.h"
#include "ReportFile.h"
#include "SamplesCsv.h"
#include "ShownText.h"
#include "TagImage.h"
#include "UtcZone.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>

namespace {

// 2026-03-02 09:50 UTC. The report writer is handed this fixed time, so its text does not depend
// on when the tests run.
constexpr std::time_t kNow = 1772445000;

// Parses an image given as text and fills the results from it. The check is an EXPECT because
// gtest's ASSERT macros work only in functions returning void, so after a failed parse the test
// still runs on to LoadInto.
MonitorResults LoadImage(const std::string& text) {
    TagImage image;
    EXPECT_TRUE(image.Parse(text, "fixture"));
    MonitorResults results;
    image.LoadInto(results);
    return results;
}

// Does the same for an image file on disk, such as those in READERSIM_IMAGES_DIR.
MonitorResults LoadImageFile(const std::string& path) {
    TagImage image;
    EXPECT_TRUE(image.Load(path));
    MonitorResults results;
    image.LoadInto(results);
    return results;
}

// Continuous temperature, one record of four samples: 20, 30, 40 and 10 degrees every 10 minutes from
// 08:05; limits 15 and 35 degrees.
const char* const kFourSamples = "0 00010003\n1 00800000\n2 E03E4820\n3 1A2B3C4D\n"
                                 "14 00003228\n" // 0.5 degrees per step, offset 40
                                 "16 00008001\n17 00000001\n"
                                 "18 966E0000\n" // high 150 (35 C), low 110 (15 C)
                                 "20 000000FA\n21 0005000A\n"
                                 "28 64A08C78\n" // 120, 140, 160, 100
                                 "255 01C2C120\n";

// gtest builds a new fixture object for each test, so each one gets its own ScratchFolder and file
// names can be reused between tests.
class SamplesTest : public ::testing::Test {
protected:
    // The expected texts contain local times as well as ones with an offset of +00:00, so the zone
    // has to be fixed before any of them is written.
    void SetUp() override { PinTimeZoneToUtc(); }
    ScratchFolder folder;
};

// Writes the same results twice, as CSV and as report, and lets a Python script compare the two
// files. A mistake in the CSV quoting or columns is thus seen by a reader that shares no code with
// the writer.
TEST_F(SamplesTest, CsvReadByPythonsCsvModuleEqualsTheReportTables) {
    for (const char* name :
         {"continuous.img", "outband.img", "xy-sensors.img", "interrupt.img", "full-monitor.img"}) {
        const MonitorResults results = LoadImageFile(std::string(READERSIM_IMAGES_DIR) + "/" + name);
        const std::string csv = folder / (std::string(name) + ".csv");
        const std::string report = folder / (std::string(name) + ".txt");
        ASSERT_TRUE(SamplesCsv::Export(ComputeMonitorSeries(results), csv, false));
        ASSERT_TRUE(ReportFile::Save(report, WriteMonitorReport(results, kNow),
                                     ReportFile::Encoding::Windows1252, false));
        // The script's error output is joined to its normal output, so a Python error message can
        // reach the failure text below.
        const std::string command =
            std::string(PYTHON3) + " " + CHECK_SAMPLES_SCRIPT + " " + csv + " " + report + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[512] = {};
        // Only the first line of output is kept. fgets returns null when the script printed
        // nothing, and a string must not be built from that, hence the empty text.
        const std::string said = std::fgets(line, sizeof line, pipe) ? line : "";
        // pclose waits for the script and returns its status; 0 means it ran and exited with code
        // 0.
        EXPECT_EQ(pclose(pipe), 0) << name << ": " << said;
        // An exit code of 0 alone would also pass for a script that compared nothing, so its
        // closing words are required too.
        EXPECT_NE(said.find("rows agree"), std::string::npos) << name << ": " << said;
    }
}

TEST_F(SamplesTest, CsvMarksInterruptEventsAndLeavesValuesTheModeDoesNotLogEmpty) {
    const MonitorResults results = LoadImageFile(std::string(READERSIM_IMAGES_DIR) + "/interrupt.img");
    // Codes 64 and 72 give (1024 - 256) * 0.002 = 1.536 and (1152 - 256) * 0.002 = 1.792. The
    // event rows leave the temperature and Y cells empty, and the regular row leaves X and Y
    // empty. The commas remain, so the columns still line up.
    const std::string text = SamplesCsv::Text(ComputeMonitorSeries(results));
    // Single-ended X: (code * 16 - calibration 0x100) * 0.002 pF; Y is off.
    const std::string ending = "3,3,regular,2026-03-02T10:33:00+00:00,23.50,127,,,,,2026-03-02 10:33:00\r\n"
                               "0,0,interrupt,2026-03-02T08:40:00+00:00,,,1.536,64,,,2026-03-02 08:40:00\r\n"
                               "1,0,interrupt,2026-03-02T09:55:00+00:00,,,1.792,72,,,2026-03-02 09:55:00\r\n";
    // The sizes are unsigned: with a shorter text the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(text.size(), ending.size());
    // Comparing only the end also fixes the order: the interrupt rows follow the regular ones,
    // although the events at 08:40 and 09:55 came before the last regular sample at 10:33.
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
}

TEST_F(SamplesTest, SummaryGivesTheHandComputedFigures) {
    const MonitorResults results = LoadImage(kFourSamples);
    const MonitorSummary summary = SummarizeMonitor(results, ComputeMonitorSeries(results));
    EXPECT_EQ(summary.count, 4);
    EXPECT_DOUBLE_EQ(summary.minimum, 10.0);
    EXPECT_DOUBLE_EQ(summary.maximum, 40.0);
    // (20 + 30 + 40 + 10) / 4 = 25. The mean kinetic temperature below comes out higher because
    // its exponential gives the warm samples more weight.
    EXPECT_DOUBLE_EQ(summary.mean, 25.0);
    // 10000.48 K / -ln(mean(exp(-10000.48 K / T))) over 293.15, 303.15, 313.15, 283.15 K
    EXPECT_NEAR(summary.meanKinetic, 30.6431, 0.0005);
    // Each sample outside a limit counts for one interval of 10 minutes. Only 40 is above 35
    // degrees, and only 10 is below 15 degrees.
    EXPECT_EQ(summary.minutesAboveHigh, 10);
    EXPECT_EQ(summary.minutesBelowLow, 10);
    // Durations also as a number of minutes, for a spreadsheet to add up; the other lines have none.
    const std::string summaryCsv = "quantity,value,minutes\r\n"
                                   "Samples,4,\r\n"
                                   "First sample,2026-03-02T08:05:00+00:00,\r\n"
                                   "Last sample,2026-03-02T08:35:00+00:00,\r\n"
                                   "Minimum [\xC2\xB0"
                                   "C],10.00,\r\n"
                                   "Maximum [\xC2\xB0"
                                   "C],40.00,\r\n"
                                   "Mean [\xC2\xB0"
                                   "C],25.00,\r\n"
                                   "Mean kinetic temperature [\xC2\xB0"
                                   "C],30.64,\r\n"
                                   "High limit [\xC2\xB0"
                                   "C],35.00,\r\n"
                                   "Low limit [\xC2\xB0"
                                   "C],15.00,\r\n"
                                   "Time above high limit,0 h 10 min,10\r\n"
                                   "Time below low limit,0 h 10 min,10\r\n"
                                   "First excursion,2026-03-02T08:25:00+00:00,\r\n"
                                   "First excursion [\xC2\xB0"
                                   "C],40.00 above high limit,\r\n";
    // The first excursion is the third sample, 40 degrees at 08:05 plus two intervals. The later
    // sample of 10 degrees is outside as well but does not change this line.
    EXPECT_EQ(SamplesCsv::SummaryText(summary), summaryCsv);
    // With true as second argument the text starts with the UTF-8 byte order mark; the rest must
    // stay the same byte for byte.
    EXPECT_EQ(SamplesCsv::SummaryText(summary, true), "\xEF\xBB\xBF" + summaryCsv);

    // The same tag with one sample at 25 degrees: no excursion; MKT of a constant is that constant.
    std::string flat = kFourSamples;
    flat.replace(flat.find("16 00008001"), 11, "16 00008001");
    // 0x82 is 130, and 130 * 0.5 - 40 = 25 degrees, four times over. The new text has the same 11
    // characters' length as the old, so the image keeps its layout.
    flat.replace(flat.find("28 64A08C78"), 11, "28 82828282");
    const MonitorResults steady = LoadImage(flat);
    const MonitorSummary constant = SummarizeMonitor(steady, ComputeMonitorSeries(steady));
    // The value passes through exp and ln, whose rounding rules out an exact comparison.
    EXPECT_NEAR(constant.meanKinetic, 25.0, 1e-9);
    EXPECT_FALSE(constant.excursion);
    // The excursion line comes last in the summary. It is kept and reads "none" when the limits
    // are set and no sample breaks them.
    EXPECT_EQ(SummaryLines(constant).back().second, "none");
}

// Looks up a summary line by its full name, unit included. A missing line gives "(no line)", so it
// cannot be mistaken for a line whose value is empty.
std::string SummaryValue(const MonitorSummary& summary, const std::string& quantity) {
    for (const auto& [name, value] : SummaryLines(summary)) {
        if (name == quantity)
            return value;
    }
    return "(no line)";
}

// A tag's start date 0 (never set) or interval 0 dates every sample at 1970-01-01, and limits at the raw
// value 0 read as -40 degrees: none of that is shown as data. The samples keep their order and number, and
// what lies outside the limits follows one rule for the excursion and the times above and below.
TEST_F(SamplesTest, SampleTimesAndLimitsTheTagNeverSetAreSaidToBeNotSet) {
    // The literal is split before the C because a hex escape takes in as many hex digits as
    // follow: "\xB0C" would be read as one oversized character.
    const std::string degrees = " [\xC2\xB0"
                                "C]";
    // Each case swaps three blocks of kFourSamples and leaves the samples alone, so differences in
    // the summary come from the start date, the interval or the limits.
    const struct Case {
        const char* name;
        // Counted in minutes since 1970: 0x01C2C120 is 29540640, which is 2026-03-02 08:00. The
        // startup time of 5 minutes makes the first sample 08:05.
        const char* startDate; // block 255
        const char* interval;  // block 21: startup time 5 minutes, interval in the low byte
        const char* limits;    // block 18
        // When times are not set, this text also serves as the expected last sample and must
        // appear in the CSV's time note.
        const char* firstSample;
        const char* highLimit;
        const char* timeAbove;
        // With interval 0 a duration would come out as 0 minutes despite a sample outside the
        // limits, so the number of samples is given instead.
        const char* timeBelow;
        const char* excursion;
        const char* excursionCelsius; // null: no such line
        const char* minutesAbove;     // the summary CSV's minutes of the times above and below
        // Empty where the text gives no duration. "0" is different: it says that the limits were
        // checked and no time was spent outside.
        const char* minutesBelow;
    } cases[] = {
        {"all set", "01C2C120", "0005000A", "966E0000", "2026-03-02T08:05:00+00:00", "35.00", "0 h 10 min",
         "0 h 10 min", "2026-03-02T08:25:00+00:00", "40.00 above high limit", "10", "10"},
        {"start date 0", "00000000", "0005000A", "966E0000", "not set (start date 0)", "35.00", "0 h 10 min",
         "0 h 10 min", "sample 3 (time not set)", "40.00 above high limit", "10", "10"},
        {"interval 0", "01C2C120", "00050000", "966E0000", "not set (interval 0)", "35.00",
         "1 sample (interval 0)", "1 sample (interval 0)", "sample 3 (time not set)",
         "40.00 above high limit", "", ""},
        {"limits both raw 0", "01C2C120", "0005000A", "00000000", "2026-03-02T08:05:00+00:00", "not set",
         "limits not set", "limits not set", "limits not set", nullptr, "", ""},
        {"only the low limit raw 0", "01C2C120", "0005000A", "96000000", "2026-03-02T08:05:00+00:00", "35.00",
         "0 h 10 min", "0 h 0 min", "2026-03-02T08:25:00+00:00", "40.00 above high limit", "10", "0"},
        {"a configured fresh tag", "00000000", "00000000", "00000000", "not set (start date 0)", "not set",
         "limits not set", "limits not set", "limits not set", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = kFourSamples;
        // The searched texts must match kFourSamples exactly. If one is not found, find returns
        // npos and replace throws, so a changed fixture cannot go unnoticed.
        text.replace(text.find("255 01C2C120"), 12, std::string("255 ") + c.startDate);
        text.replace(text.find("21 0005000A"), 11, std::string("21 ") + c.interval);
        text.replace(text.find("18 966E0000"), 11, std::string("18 ") + c.limits);
        const MonitorResults results = LoadImage(text);
        const MonitorSeries series = ComputeMonitorSeries(results);
        const MonitorSummary summary = SummarizeMonitor(results, series);

        EXPECT_EQ(SummaryValue(summary, "First sample"), c.firstSample);
        // The fourth sample comes three intervals after the first: 08:05 + 30 minutes = 08:35.
        EXPECT_EQ(SummaryValue(summary, "Last sample"),
                  series.TimesSet() ? "2026-03-02T08:35:00+00:00" : c.firstSample);
        EXPECT_EQ(SummaryValue(summary, "High limit" + degrees), c.highLimit);
        EXPECT_EQ(SummaryValue(summary, "Time above high limit"), c.timeAbove);
        EXPECT_EQ(SummaryValue(summary, "Time below low limit"), c.timeBelow);
        EXPECT_EQ(SummaryValue(summary, "First excursion"), c.excursion);
        EXPECT_EQ(SummaryValue(summary, "First excursion" + degrees),
                  c.excursionCelsius != nullptr ? c.excursionCelsius : "(no line)");
        // The flag must agree with the two counts: one sample outside on either side is enough,
        // and with none the flag is off. The sum is formed before the comparison with 0.
        EXPECT_EQ(summary.excursion, summary.samplesAboveHigh + summary.samplesBelowLow > 0);
        // A duration the text does not give as one has no number of minutes either.
        const std::string summaryCsv = SamplesCsv::SummaryText(summary);
        // Both lines are searched for as one text with their line ends, so their order and the end
        // of the minutes cell are checked too.
        EXPECT_NE(summaryCsv.find(std::string("\r\nTime above high limit,") + c.timeAbove + "," +
                                  c.minutesAbove + "\r\nTime below low limit," + c.timeBelow + "," +
                                  c.minutesBelow + "\r\n"),
                  std::string::npos)
            << summaryCsv;
        EXPECT_EQ(SummaryValue(summary, "Maximum" + degrees), "40.00") << "the values stay";
        for (const auto& [quantity, value] : SummaryLines(summary)) {
            EXPECT_EQ(value.find("1970"), std::string::npos) << quantity << ": " << value;
            // The check applies only when the limits are not set. With just the low limit at raw 0
            // the limits count as set, and -40 degrees is then a real limit.
            if (!summary.limitsSet) {
                EXPECT_EQ(value.find("-40.00"), std::string::npos) << quantity << ": " << value;
            }
        }

        // The samples CSV keeps every row in the tag's order; without times its time cells are empty and
        // the note says why.
        const std::string csv = SamplesCsv::Text(series);
        // Skips the header line and its two line-end characters to reach the first sample row.
        const size_t rowStart = csv.find("\r\n") + 2;
        const std::string firstRow = csv.substr(rowStart, csv.find("\r\n", rowStart) - rowStart);
        if (series.TimesSet()) {
            EXPECT_EQ(firstRow, "0,0,regular,2026-03-02T08:05:00+00:00,20.00,120,,,,,2026-03-02 08:05:00");
            EXPECT_EQ(SamplesCsv::TimeNote(series), "");
        } else {
            // Both time cells, the fourth and the last, are empty, but the row still has its 11
            // cells.
            EXPECT_EQ(firstRow, "0,0,regular,,20.00,120,,,,,");
            EXPECT_NE(SamplesCsv::TimeNote(series).find(c.firstSample), std::string::npos)
                << SamplesCsv::TimeNote(series);
        }
        // The first two cells are the record and the sample's place in it. The row for sample 3
        // has code 100, which is 100 * 0.5 - 40 = 10 degrees.
        EXPECT_NE(csv.find("0,3,regular," +
                           std::string(series.TimesSet() ? "2026-03-02T08:35:00+00:00" : "") +
                           ",10.00,100,,,,," + std::string(series.TimesSet() ? "2026-03-02 08:35:00" : "") +
                           "\r\n"),
                  std::string::npos)
            << csv;
        // The report keeps its lines as the tag holds them.
        const std::string report = WriteMonitorReport(results, kNow);
        // Making a std::string compares the characters; comparing the two pointers would not. With
        // interval 0 the start date is still valid, so that case expects the 2026 date.
        const bool noStartDate = std::string(c.startDate) == "00000000";
        EXPECT_NE(report.find(noStartDate ? "\r\n001 01.01.1970" : "\r\n001 02.03.2026"), std::string::npos);
    }
}

// Clearing the lowest bit of block 16 leaves the summary no temperature samples to count. The
// limits and the start date are still in the image, yet neither they nor minimum, maximum or mean
// may produce a line.
TEST_F(SamplesTest, SummaryOfATagWithoutTemperatureSamplesIsOnlyTheCount) {
    std::string empty = kFourSamples;
    empty.replace(empty.find("16 00008001"), 11, "16 00008000");
    const MonitorResults results = LoadImage(empty);
    const MonitorSummary summary = SummarizeMonitor(results, ComputeMonitorSeries(results));
    EXPECT_EQ(summary.count, 0);
    EXPECT_EQ(SamplesCsv::SummaryText(summary), "quantity,value,minutes\r\nSamples,0,\r\n");
}

// Covers the character conversion first, then the two saved forms of one report, and last the
// rules for line ends and existing files.
TEST_F(SamplesTest, SavedReportIsTheShownTextInUtf8WithLfOrInWindows1252WithCrLf) {
    const struct {
        std::string windows1252;
        std::string utf8;
    } characters[] = {
        {"\xB0", "\xC2\xB0"}, {"\x80", "\xE2\x82\xAC"}, {"\x81", "\xEF\xBF\xBD"},
        {"\x9F", "\xC5\xB8"}, {"\xFF", "\xC3\xBF"},     {"Nbr\r\n\t", "Nbr\r\n\t"},
    };
    for (const auto& c : characters) {
        EXPECT_EQ(Utf8FromWindows1252(c.windows1252), c.utf8);
    }
    const std::string report =
        WriteMonitorReport(LoadImageFile(std::string(READERSIM_IMAGES_DIR) + "/continuous.img"), kNow);
    ASSERT_TRUE(ReportFile::Save(folder / "r1252.txt", report, ReportFile::Encoding::Windows1252, false));
    ASSERT_TRUE(ReportFile::Save(folder / "r8.txt", report, ReportFile::Encoding::Utf8, false));
    const std::string r1252 = ReadFile(folder / "r1252.txt");
    const std::string r8 = ReadFile(folder / "r8.txt");
    // One line-end convention per file, whatever the report's writers used.
    size_t lines = 0;
    // The test for at > 0 keeps at - 1 from wrapping around when the file starts with a line feed.
    for (size_t at = r1252.find('\n'); at != std::string::npos; at = r1252.find('\n', at + 1), ++lines)
        EXPECT_TRUE(at > 0 && r1252[at - 1] == '\r') << "line " << lines + 1;
    // Without line feeds the loop above would pass without checking anything, so a fair number of
    // lines is required.
    EXPECT_GT(lines, 10u);
    EXPECT_EQ(r8.find('\r'), std::string::npos);
    EXPECT_EQ(static_cast<size_t>(std::count(r8.begin(), r8.end(), '\n')), lines);
    std::string expected = ReportFile::WithLineEnds(report, "\r\n");
    EXPECT_EQ(r1252, expected);
    expected = ReportFile::WithLineEnds(report, "\n");
    // The search goes on two bytes further because the inserted pair itself ends in 0xB0. Stepping
    // by one would find that byte again, and the loop would not end.
    for (size_t at = expected.find('\xB0'); at != std::string::npos; at = expected.find('\xB0', at + 2)) {
        expected.replace(at, 1, "\xC2\xB0");
    }
    EXPECT_EQ(r8, expected);
    EXPECT_NE(r8.find("Temp [\xC2\xB0"
                      "C]\n001 02.03.2026 08:05\t\t22.00\n"),
              std::string::npos);
    // An existing CR LF is not doubled, and a CR on its own is no line end and stays as it is.
    EXPECT_EQ(ReportFile::WithLineEnds("a\nb\r\nc\rd\n", "\r\n"), "a\r\nb\r\nc\rd\r\n");
    // r8.txt was written above. With false as last argument Save refuses a file that exists and
    // reports Exists.
    EXPECT_EQ(ReportFile::Save(folder / "r8.txt", "other", ReportFile::Encoding::Utf8, false).Error(),
              DataError::Exists);
}

} // namespace
