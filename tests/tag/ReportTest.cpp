/*
 * Checks the text of the monitor report against literals, with no reader and no simulator
 * involved. The fixture fills the word images of the tag's banks by hand, as if they had been
 * read, decodes them into a MonitorResults and lets MonitorReport format the header and the tables
 * from it. A test first changes raw words, then decodes, then asks for text; a word changed after
 * decoding needs another decode before the report is made. The time zone is pinned to UTC and the
 * report time is passed in, so that dates compare as fixed strings.
 */
#include "MonitorReport.h"
#include "UtcZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// MONREG image elements (element = block - 16).
constexpr int kStatus = 0, kMode = 1, kLimits = 2, kArea = 4, kTimer = 5, kXLimits = 6, kXNorm = 8,
              kYNorm = 9, kAdjust = 10, kCalibration = 11;

constexpr std::time_t kNow = 1700000000; // 14 Nov 2023 22:13:20 UTC

// Gives each test the same small calibrated tag; a test then overwrites the words it is about.
// Loops inside a test work on one MonitorResults, so words set by one case stay until the next
// case replaces them.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        PinTimeZoneToUtc();
        auto& uid = r.uidBank.words;
        uid[0] = 0x00010002;
        uid[1] = 0x00800000; // tag type 0x80: calibration in block 14
        uid[2] = 0xE03E1234;
        uid[3] = 0x89ABCDEF;
        // The high byte is the slope in hundredths, 0x2A = 42, and the low byte the offset that is
        // subtracted. A sample of 0x64 = 100 gives 100 x 0.42 - 5 = 37.00, and 0x14 = 20 gives
        // 3.40; these two values recur in the expected tables.
        uid[14] = 0x2A05; // 0.42 degrees per LSB, offset 5
        auto& reg = r.monregBank.words;
        // The limits use the sample scale: the top byte 0x64 is reported as 37.00 and the next
        // byte 0x14 as 3.40.
        reg[kLimits] = 0x64140000;
        reg[kArea] = 0x000703FA;
        // The high half is the factor and the low half the summand, reported as 2 x SensorData +
        // 16. The X word stays zero, yet the report shows a factor of 1 for it.
        reg[kYNorm] = 0x00020010;
        reg[kCalibration] = 0x00000100;
        r.userBank.words[3] = 0; // startupDate: 1970
    }

    // Sets the monitor mode block, the status block and the interrupt area, then decodes as a readout does.
    std::string Tables(uint32_t mode, uint32_t status, int interruptArea, int interval) {
        auto& reg = r.monregBank.words;
        reg[kMode] = mode;
        reg[kStatus] = status;
        // The top byte is the interrupt area in blocks and the low byte monArea. 250 gives a Mon
        // Size of 250 - 26 = 224 blocks, far more than the short tables here need.
        reg[kArea] = static_cast<uint32_t>(interruptArea) << 24 | 250;
        // The startup delay in the high half becomes zero, so the first record falls on the
        // startup date itself.
        reg[kTimer] = static_cast<uint32_t>(interval);
        Decode();
        MonitorReport report(r);
        return report.Tables();
    }

    // Must follow each change of the raw words, because the report is built from decoded values as
    // well. The read plan is decoded first, in the order of a real readout.
    void Decode() {
        r.DecodeReadPlan(true);
        r.DecodeAll();
    }

    MonitorResults r;
};

// Mode bits of block 17 and status bits of block 16.
constexpr uint32_t T = 0x01, X = 0x02, Y = 0x04, I = 0x08, YDiff = 0x200, XDiff = 0x100;
// Belongs to the status word. It has the same value as YDiff in the mode word, so a mix-up of the
// two arguments of Tables would compile and select something else.
constexpr uint32_t Outband = 0x200;

TEST_F(ReportTest, FullReportWithContinuousTemperatureTable) {
    auto& reg = r.monregBank.words;
    // The low byte is the number of MONDAT blocks written, here 2, which makes 8 temperature rows.
    // The two top bits of the low half, 0xC000, give "Logging Started" and "Logging is Active".
    reg[kStatus] = 0x0000C002;
    reg[kMode] = T;
    // High half: 5 minutes of startup delay; low half: an interval of 10 minutes. With logging
    // started at 08:00 the rows run 08:05, 08:15 and so on up to 09:15.
    reg[kTimer] = 0x0005000A;
    reg[kXLimits] = 0x09000200;
    reg[kAdjust] = 0x41000A45;
    reg[kCalibration] = 0x0ABC0100;
    // Minutes since 1970: 21000000 / 1440 is 14583 days and 8 hours, which is 05.12.2009 08:00.
    r.userBank.words[3] = 21000000;
    // Four samples to a word, lowest byte first: 0x64, 0x65, 0x66, 0x67 become 37.00, 37.42, 37.84
    // and 38.26. The next word covers the extremes, 0xFF as 102.10 and 0x00 as -5.00.
    r.mondatBank.words[0] = 0x67666564;
    r.mondatBank.words[1] = 0x00FF0A14;
    Decode();

    // The literals are split after \xB0 because a hex escape takes in all hex digits that follow
    // it, and the C of the unit is one. The line ends differ on purpose of the comparison: the
    // title and the date end in \n, the lines after them in \r\n.
    const std::string expected = "       KTR4820 Batteryless Temperature Measurement 1.0\n"
                                 "\n"
                                 "                     Date:\t14. Nov 2023, 22:13:20\n"
                                 "\n"
                                 "                    UID:\t0xE03E123489ABCDEF\r\n"
                                 "\r\n"
                                 "                Tag AFI:\t0x01\r\n"
                                 "                TAG MFC:\t0x3E\tOstrelon GmbH\r\n"
                                 "            Tag Version:\tv01\r\n"
                                 "           Tag Revision:\tv02\r\n"
                                 "\r\n"
                                 "             Mon Status:\tLogging Started\r\n"
                                 "        Activity Status:\tLogging is Active\r\n"
                                 "          Memory Status:\tMemory OK\r\n"
                                 "           Alarm Status:\tAlarm not set\r\n"
                                 "            Batt Status:\tBatt OK\r\n"
                                 "           Monitor Mode:\tTemperatur (Continuous)\r\n"
                                 "         Interrupt Flag:\tno Interrupt\r\n"
                                 "\r\n"
                                 "                      Mon Size:\t   224\r\n"
                                 "                   Mon Counter:\t     2\r\n"
                                 "             Interrupt Counter:\t     0\r\n"
                                 "\r\n"
                                 "                  Startup Date:\t05.12.2009 08:00\r\n"
                                 "            Startup Time [min]:\t     5\r\n"
                                 "           Mon Intervall [min]:\t    10\r\n"
                                 "           Temp Slope [\xB0"
                                 "C/lsb]:\t  0.42\r\n"
                                 "              Temp Offset [\xB0"
                                 "C]:\t  5.00\r\n"
                                 "          Temp Limit High [\xB0"
                                 "C]:\t 37.00\r\n"
                                 "           Temp Limit Low [\xB0"
                                 "C]:\t  3.40\r\n"
                                 "        Artith. Average [2^AV]:\t     3\r\n"
                                 "        AlarmMon.Counter [nbr]:\t     7\r\n"
                                 "  Interrupt Area ExtSens [nbr]:\t     0\r\n"
                                 " Interrupt Timer ExtSens [nbr]:\t     0\r\n"
                                 "Interrupt Average ExtSens [ms]:\t     0\r\n"
                                 "      X-Sensor Limit High [pf]:\t 4.096\r\n"
                                 "       X-Sensor Limit Low [pf]:\t 0.512\r\n"
                                 "   Adjust. positive X-Capacity:\t  1.80\r\n"
                                 "   Adjust. negative X-Capacity:\t  0.90 (Enabled)\r\n"
                                 "   Adjust. positive Y-Capacity:\t  0.18 (Enabled)\r\n"
                                 "   Adjust. negative Y-Capacity:\t  0.00\r\n"
                                 "Normalisation X-Sensor: (     1 x SensorData) +      0\r\n"
                                 "Normalisation Y-Sensor: (     2 x SensorData) +     16\r\n"
                                 "\r\n"
                                 "        Calibration Constant X:\t0x0100\r\n"
                                 "        Calibration Constant Y:\t0x0abc\r\n"
                                 "\r\n"
                                 "Nbr             Date\t   Temp [\xB0"
                                 "C]\r\n"
                                 "001 05.12.2009 08:05\t\t37.00\r\n"
                                 "002 05.12.2009 08:15\t\t37.42\r\n"
                                 "003 05.12.2009 08:25\t\t37.84\r\n"
                                 "004 05.12.2009 08:35\t\t38.26\r\n"
                                 "005 05.12.2009 08:45\t\t 3.40\r\n"
                                 "006 05.12.2009 08:55\t\t-0.80\r\n"
                                 "007 05.12.2009 09:05\t\t102.10\r\n"
                                 "008 05.12.2009 09:15\t\t-5.00\r\n"
                                 "\r\n";
    EXPECT_EQ(WriteMonitorReport(r, kNow), expected);
}

// Each kind of table the monitor mode and status give: its columns, where its records start in MONDAT,
// their times, and the interrupt table that continues the row numbers.
TEST_F(ReportTest, TablesOfEachModeReadTheirRecordsAndTimes) {
    // Bytes are taken lowest first. An X byte counts 0.032 pF a step from 0x10, so 0x20 is 0.512.
    // Outband records carry a time index after the temperature: index 5 at interval 10 is 00:50,
    // while index 0 stands for 256 minutes, 04:16. An interrupt record is X, Y, minute offset and
    // interval index: 0x02071120 lies at 2 x 10 + 7 = 27 minutes. Bytes such as 0xFF, 0xEE and
    // 0x99 fill places the mode does not use and must not show up in the text.
    const struct {
        const char* what;
        std::vector<uint32_t> mondat;
        uint32_t mode, status;
        int interruptArea, interval;
        const char* tables;
    } cases[] = {
        {"X only reads from element zero",
         {0x00103020, 0xFFFFFFFF},
         X,
         1,
         1,
         1,
         "Nbr             Date\t  X-Sens [pF]\r\n"
         "001 01.01.1970 00:00\t\t0.512\r\n"
         "002 01.01.1970 00:01\t\t1.024\r\n"
         "003 01.01.1970 00:02\t\t0.000\r\n"
         "004 01.01.1970 00:03\t\t-0.512\r\n"
         "\r\n"},
        {"X and Y read behind the interrupt area, without a trailing line",
         {0xFFFFFFFF, 0x01301120},
         X | Y | YDiff,
         1,
         1,
         1,
         "Nbr             Date\t  X-Sens [pF]\t Y-Sens [pF]\r\n"
         "001 01.01.1970 00:00\t\t0.512\t\t0.128\r\n"
         "002 01.01.1970 00:01\t\t1.024\t\t0.000\r\n"},
        {"outband wraps on time index zero", // temperature 100, index 5, temperature 20, index 0
         {0x00140564},
         T,
         Outband | 1,
         0,
         10,
         "Nbr             Date\t   Temp [\xB0"
         "C]\r\n"
         "001 01.01.1970 00:50\t\t37.00\r\n"
         "002 01.01.1970 04:16\t\t 3.40\r\n"
         "\r\n"},
        {"temperature and X",
         {0x30142064},
         T | X,
         1,
         0,
         1,
         "Nbr             Date\t   Temp [\xB0"
         "C]\t  X-Sens [pF]\r\n"
         "001 01.01.1970 00:00\t\t37.00\t\t0.512\r\n"
         "002 01.01.1970 00:01\t\t 3.40\t\t1.024\r\n"
         "\r\n"},
        {"temperature, X and Y, without a trailing line",
         {0xFF112064},
         T | X | Y | YDiff,
         1,
         0,
         1,
         "Nbr             Date\t   Temp [\xB0"
         "C]\t  X-Sens [pF]\t Y-Sens [pF]\r\n"
         "001 01.01.1970 00:00\t\t37.00\t\t0.512\t\t0.128\r\n"},
        {"outband with X",
         {0xEE200364},
         T | X,
         Outband | 1,
         0,
         10,
         "Nbr             Date\t  Temp [\xB0"
         "C]\t  X-Sens [pF]\r\n"
         "001 01.01.1970 00:30\t\t37.00\t\t0.512\t\r\n"
         "\r\n"},
        {"outband with X and Y",
         {0x11200064},
         T | X | Y | YDiff,
         Outband | 1,
         0,
         10,
         "Nbr                Date\t  Temp [\xB0"
         "C]\t  X-Sens [pF]\t Y-Sens [pF]\r\n"
         "001 01.01.1970 04:16\t\t37.00\t\t0.512\t\t0.128\r\n"
         "\r\n"},
        {"the interrupt table continues the row numbers", // X, Y, minute offset 7, interval index 2
         {0x02071120, 0x00000130, 0x0A146564},
         T | Y | I | YDiff,
         2u << 16 | 1,
         2,
         10,
         "Nbr             Date\t  Temp [\xB0"
         "C]\r\n"
         "001 01.01.1970 00:00\t\t37.00\r\n"
         "002 01.01.1970 00:10\t\t37.42\r\n"
         "003 01.01.1970 00:20\t\t 3.40\r\n"
         "004 01.01.1970 00:30\t\t-0.80\r\n"
         "\r\n"
         "Nbr             Date\t  X-Sens [pF]\t Y-Sens [pF]\r\n"
         "005 01.01.1970 00:27\t\t0.512\t\t0.128\r\n"
         "006 01.01.1970 00:00\t\t1.024\t\t0.000\r\n"},
        {"outband interrupt, then an interrupt table without Y",
         {0x01009920, 0x00140564},
         T | I,
         1u << 16 | Outband | 1,
         1,
         10,
         "Nbr                Date\t  Temp [\xB0"
         "C]\r\n"
         "001 01.01.1970 00:50\t\t37.00\r\n"
         "002 01.01.1970 04:16\t\t 3.40\r\n"
         "\r\n"
         "Nbr             Date\t  X-Sens [pF]\r\n"
         "003 01.01.1970 00:10\t\t0.512\r\n"},
    };
    for (const auto& c : cases) {
        // Clears what a longer case before left behind, since these cases share one image.
        r.mondatBank.words.fill(0);
        std::copy(c.mondat.begin(), c.mondat.end(), r.mondatBank.words.begin());
        EXPECT_EQ(Tables(c.mode, c.status, c.interruptArea, c.interval), c.tables) << c.what;
    }
}

// Without temperature or X there is no main table, even though the status counts one block; Y
// alone does not make one. The interrupt table then stands by itself and its rows start at 001.
TEST_F(ReportTest, ModesWithoutMainTable) {
    EXPECT_EQ(Tables(0, 1, 0, 1), "");
    EXPECT_EQ(Tables(Y, 1, 0, 1), "");
    r.mondatBank.words[0] = 0x00000020;
    EXPECT_EQ(Tables(I, 1u << 16 | 1, 0, 1), "Nbr             Date\t  X-Sens [pF]\r\n"
                                             "001 01.01.1970 00:00\t\t0.512\r\n");
}

// The sensor parts bring their own leading comma, so Y without temperature starts with one.
// Interrupt mode is not named for temperature with the interrupt bit alone, but it is named in the
// last case, where X and Y are on too.
TEST_F(ReportTest, MonitorModeLine) {
    struct Case {
        uint32_t mode, status;
        const char* line;
    } cases[] = {
        {T | X | XDiff, 0, "Temperatur (Continuous), X-Sensor (Differential)\r\n"},
        {Y, 0, ", Y-Sensor (Single Ended)\r\n"},
        {0, 0, "\r\n"},
        {T | I, 0, "Temperatur (Continuous)\r\n"},
        {T | X | Y | I | YDiff, Outband,
         "Temperatur (Outband), X-Sensor (Single Ended), Y-Sensor (Differential), Interrupt Mode\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        r.monregBank.words[kMode] = c.mode;
        r.monregBank.words[kStatus] = c.status;
        Decode();
        const std::string header = MonitorReport(r).HeaderAndParameters(kNow);
        // The search includes the label before and the label after, so extra text at either end of
        // the mode line fails the test.
        EXPECT_NE(
            header.find(std::string("           Monitor Mode:\t") + c.line + "         Interrupt Flag:"),
            std::string::npos)
            << header;
    }
}

TEST_F(ReportTest, StatusFlagsSetOtherMakerAndUncalibratedSlope) {
    // Both 0xC000 bits are clear, which gives "Logging Stopped" and "Logging not Active", while
    // the bits that are set turn the memory, alarm, battery and interrupt lines to their other
    // texts.
    r.monregBank.words[kStatus] = 0x2D00;
    // The maker code is the second byte from the top, 0x12. No name is known for it, so the line
    // ends right after the tab.
    r.uidBank.words[2] = 0x00120000;
    // A calibration word of zero means uncalibrated: the slope is then 1.00 instead of 0, which
    // would have flattened the samples.
    r.uidBank.words[14] = 0x0000;
    Decode();
    const std::string header = MonitorReport(r).HeaderAndParameters(kNow);
    for (const char* line : {"                TAG MFC:\t0x12\t\r\n            Tag Version:",
                             "             Mon Status:\tLogging Stopped\r\n"
                             "        Activity Status:\tLogging not Active\r\n"
                             "          Memory Status:\tMemory Overflow\r\n"
                             "           Alarm Status:\tAlarm Overflow\r\n"
                             "            Batt Status:\tBatt Error\r\n",
                             "         Interrupt Flag:\tInterrupt detected\r\n",
                             "           Temp Slope [\xB0"
                             "C/lsb]:\t  1.00\r\n"}) {
        EXPECT_NE(header.find(line), std::string::npos) << line;
    }
}

// Counts line ends, so the blank line that closes a temperature table counts as one.
int CountLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(ReportTest, RecordCountLimitedToMonSize) {
    const std::string tables = Tables(T, 250, 0, 1);
    EXPECT_NE(MonitorReport(r).HeaderAndParameters(kNow).find("                   Mon Counter:\t   250\r\n"),
              std::string::npos);
    // One heading, 224 blocks of 4 rows and the closing blank line. The header still shows the
    // tag's own counter of 250; the limit applies to the table.
    EXPECT_EQ(CountLines(tables), 1 + 224 * 4 + 1);
    EXPECT_NE(tables.find("\r\n896 "), std::string::npos);
}

// The table holds what the readout read from the tag: MONDAT blocks up to Mon Size. Records behind them
// (or behind the image) were never read and are not shown as samples.
TEST_F(ReportTest, RecordsBeyondTheDataReadAreNotShown) {
    // Mon Size is monArea - 26, and the table starts at the interrupt area. In the second case 54
    // - 10 leaves 44 blocks although the counter says 60; in the others the start lies at or
    // behind the end, and nothing is left.
    struct Case {
        uint32_t interruptArea;
        uint32_t monArea;
        uint32_t monCounter;
        int records;
    } cases[] = {
        {148, 80, 46, 0},  // Mon Size 54: the records start behind the 54 blocks read
        {10, 80, 60, 44},  // blocks 10 to 53 of the 54 read
        {250, 255, 10, 0}, // Mon Size 229; elements 250 to 254 exist in the image but were not read
    };
    for (const Case& c : cases) {
        // Fills the whole image with plausible samples of 37.00, so a row taken from behind the
        // data read would be counted and not pass for empty.
        r.mondatBank.words.fill(0x64646464);
        r.monregBank.words[kMode] = T;
        r.monregBank.words[kStatus] = c.monCounter;
        r.monregBank.words[kArea] = c.interruptArea << 24 | c.monArea;
        Decode();
        const std::string tables = MonitorReport(r).Tables();
        // With no records the heading and the closing blank line remain, which makes two lines.
        EXPECT_EQ(CountLines(tables), 1 + c.records * 4 + 1) << "interrupt area " << c.interruptArea;
    }
}

TEST_F(ReportTest, NoUserBlockAtMonArea254Or255GivesStartupDateZero) {
    for (uint32_t monArea : {254u, 255u}) {
        // Stale words in the image: a start date taken from them would not be zero, so the test
        // shows that the USER bank is ignored for these two areas.
        r.userBank.words.fill(0xFFFFFFFF);
        r.monregBank.words[kArea] = monArea;
        Decode();
        EXPECT_EQ(r.startupDate, 0u);
        EXPECT_NE(MonitorReport(r).HeaderAndParameters(kNow).find("Startup Date:\t01.01.1970 00:00\r\n"),
                  std::string::npos);
    }
}

} // namespace
