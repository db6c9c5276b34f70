// The logging setup: decoding, limits and refused values on bank images, and reading, writing and reading
// back a tag in readersim, through to the report.

#include "TagSetup.h"
#include "CReader.h"
#include "ConsoleTap.h"
#include "MonitorReadout.h"
#include "SimProcess.h"
#include "TagConfiguration.h"
#include "UtcZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kPort = 8;
// 20504 whole days make 29525760 minutes, and 480 more give 08:00. The date tests multiply this by
// 60, because start texts are parsed to seconds while the tag's date word counts minutes.
constexpr uint32_t kStart = 29526240; // 2026-02-20 08:00 UTC in minutes since 1970

// A tag of type 0x80 with the fresh tag's calibration (0.50 °C a step, 40 °C offset) and monitor area
// 250, and bits the setup does not own set wherever a block has them.
TagSetupBanks TypicalBanks() {
    // The monitor registers are indexed by block number minus 16, so block 18 is words[2]. The
    // bits marked as not the setup's are set on purpose: a plan that rebuilt a block from zero
    // instead of changing it would lose them, and the exact words expected in the tests below
    // would no longer match.
    TagSetupBanks banks;
    banks.uidBank.words[1] = 0x00800000;
    banks.uidBank.words[14] = 0x00003228;
    auto& m = banks.monregBank.words;
    m[16 - 16] = 0xA5001003; // byte 3, bit 12 and monCounter 3 belong to the tag
    m[17 - 16] = 0x5A00F0C1; // temperature on; bits 6-7, 12-15 and 24-31 not the setup's
    m[18 - 16] = 0x8C601234; // limits 30 / 8 °C; the low half is not the setup's
    m[20 - 16] = 0x00AB00FA; // alarm monitor counter 0xAB, monitor area 250
    m[21 - 16] = 0x0005770A; // delay 5, interval 10, bits 8-15 not the setup's
    m[22 - 16] = 0xF200F100; // X limits 0x200 / 0x100, the high nibbles not the setup's
    m[27 - 16] = 0x00C00100; // X calibration 0x100, Y 0x0C0
    banks.startupDateWord = kStart;
    banks.hasStartupDateBlock = true;
    return banks;
}

TEST(TagSetupCodec, ATemperatureLimitIsTheNearestRawValueAndReadsBackAsThatRawValueGives) {
    struct Case {
        uint32_t calibration;
        double celsius;
        int raw;
        double back;
    } cases[] = {
        {0x3228, 30.0, 140, 30.0}, {0x3228, 30.2, 140, 30.0}, {0x3228, 30.3, 141, 30.5},
        {0x3228, -40.0, 0, -40.0}, {0x3228, 87.5, 255, 87.5}, {0x0000, 12.4, 12, 12.0},
        {0x1E14, -3.1, 56, -3.2},  {0x1E14, 56.4, 255, 56.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.celsius);
        TagSetupBanks banks = TypicalBanks();
        banks.uidBank.words[14] = c.calibration;
        EXPECT_EQ(TagSetupCodec::NearestTemperatureRaw(banks, c.celsius), c.raw);
        TagSetup setup = TagSetupCodec::Decode(banks);
        setup.tempLimitHigh = c.celsius;
        // The low limit goes to the bottom of the range so that it cannot lie above the high one.
        // The -40.0 case needs this, since there both limits end up at raw 0.
        setup.tempLimitLow = TagSetupCodec::TemperatureLimitRange(banks).low;
        ASSERT_EQ(TagSetupCodec::Validate(banks, setup), "");
        // Applying the plan to the image stands for writing the tag. Indexing by block - 16 only
        // works because the start date is left as decoded: a changed date would add block 255,
        // which is not among the monitor registers.
        for (const TagSetupBlockWrite& write : TagSetupCodec::Plan(banks, setup)) {
            banks.monregBank.words[write.block - 16] = write.after;
        }
        EXPECT_NEAR(TagSetupCodec::Decode(banks).tempLimitHigh, c.back, 1e-9);
        EXPECT_EQ(banks.monregBank.TempLimitHighRaw(), c.raw);
    }
}

TEST(TagSetupCodec, ValuesTheTagCannotHoldAreRefusedWithTheAllowedRange) {
    // Each case makes one change to a setup that is otherwise valid, and its message need only be
    // a part of the full text, so short entries check just the range. The literals are split after
    // \xB0 because the C that follows is a hex digit and would otherwise be taken into the escape.
    const struct {
        const char* what;
        std::function<void(TagSetup&)> change;
        const char* message;
    } cases[] = {
        {"high limit", [](TagSetup& s) { s.tempLimitHigh = 88.0; },
         "high temperature limit 88.00 \xC2\xB0"
         "C is outside what this tag can hold: -40.00 to 87.50 \xC2\xB0"
         "C"},
        {"low limit", [](TagSetup& s) { s.tempLimitLow = -40.5; }, "-40.00 to 87.50"},
        {"crossed limits",
         [](TagSetup& s) {
             s.tempLimitHigh = 5;
             s.tempLimitLow = 6;
         },
         "the high temperature limit 5.00 \xC2\xB0"
         "C is below the low one"},
        {"interval", [](TagSetup& s) { s.monInterval = 256; },
         "interval 256 is outside the allowed range 0 to 255"},
        {"delay", [](TagSetup& s) { s.startupTime = 65536; },
         "delay 65536 is outside the allowed range 0 to 65535"},
        {"averaging", [](TagSetup& s) { s.averageExponent = 16; }, "0 to 15"},
        {"interrupt area", [](TagSetup& s) { s.interruptArea = 224; },
         "interrupt area 224 is outside the allowed range 0 to 223 blocks"},
        {"interrupt timer", [](TagSetup& s) { s.interruptTimer = -1; }, "0 to 255"},
        {"interrupt averaging", [](TagSetup& s) { s.interruptAverage = 4; }, "0 to 3"},
        {"X limit", [](TagSetup& s) { s.xLimitHigh = 8.0; },
         "X sensor limit 8.000 pF is outside what this tag can hold single ended: -0.512 to 7.678 pF"},
        {"X limit differential",
         [](TagSetup& s) {
             s.xDifferential = true;
             s.xLimitHigh = 4.0;
         },
         "-0.256 to 3.839 pF"},
        {"not a number", [](TagSetup& s) { s.yLimitLow = std::nan(""); }, "Y sensor limit nan pF"},
        {"start without interval",
         [](TagSetup& s) {
             s.monInterval = 0;
             s.startLogging = true;
         },
         "logging needs an interval of 1 to 255 minutes"},
    };
    // The capacitance ranges follow from a 12-bit code and the X calibration 0x100 = 256. Single
    // ended, a code is worth 0.002 pF: (0 - 256) * 0.002 = -0.512 and (4095 - 256) * 0.002 =
    // 7.678. Differential, it is worth 0.001 pF, which halves the range to -0.256 to 3.839. A
    // limit of 4.0 pF therefore passes in one mode and is refused in the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TagSetupBanks banks = TypicalBanks();
        TagSetup setup = TagSetupCodec::Decode(banks);
        // The X limits as read are 0x200 / 0x100 codes: 0.512 and 0 pF single ended.
        setup.xLimitLow = 0.0;
        setup.xLimitHigh = 0.5;
        setup.yLimitLow = 0.0;
        setup.yLimitHigh = 0.0;
        c.change(setup);
        EXPECT_NE(TagSetupCodec::Validate(banks, setup).find(c.message), std::string::npos)
            << TagSetupCodec::Validate(banks, setup);
    }
    // A tag without the start date block has nowhere to keep a date, so asking for one must be
    // refused and not dropped silently.
    TagSetupBanks noUser = TypicalBanks();
    noUser.monregBank.words[20 - 16] = 254;
    noUser.hasStartupDateBlock = false;
    TagSetup setup = TagSetupCodec::Decode(noUser);
    setup.startupDate = kStart;
    EXPECT_NE(TagSetupCodec::Validate(noUser, setup).find("needs a USER bank"), std::string::npos);
}

// An unchanged setup must give an empty plan. The changed one leaves the sensor switches and the X
// limits alone, so blocks 17 and 22 must not turn up among the writes.
TEST(TagSetupCodec, OnlyChangedBlocksAreWrittenWithTheBitsTheSetupDoesNotOwnAsRead) {
    const TagSetupBanks banks = TypicalBanks();
    const TagSetup unchanged = TagSetupCodec::Decode(banks);
    EXPECT_EQ(TagSetupCodec::Validate(banks, unchanged), "");
    EXPECT_TRUE(TagSetupCodec::Plan(banks, unchanged).empty());

    TagSetup setup = unchanged;
    setup.monInterval = 1;
    setup.startupTime = 0x1234;
    setup.tempLimitLow = 0.0; // raw 80
    setup.interruptArea = 3;
    setup.averageExponent = 2;
    setup.startupDate = kStart + 60;
    setup.startLogging = true;
    // Block 16 holds the start bit and has to come last: once it is written the tag begins its
    // run, and the limits, interval and date must be in place by then.
    const auto writes = TagSetupCodec::Plan(banks, setup);
    std::vector<int> blocks;
    for (const auto& write : writes) {
        blocks.push_back(write.block);
    }
    EXPECT_EQ(blocks, (std::vector<int>{18, 20, 21, 255, 16})) << "the start of logging comes last";
    // Only the low limit byte changes, from 0x60 to 0x50: 0 °C is (0 + 40) / 0.5 = 80. The high
    // limit 0x8C and the low half 0x1234 stay as read.
    EXPECT_EQ(writes[0].after, 0x8C501234u);
    // The interrupt area 3 goes into the top byte and the averaging exponent 2 into the second
    // lowest, around the alarm counter 0xAB and the monitor area 0xFA, which must survive.
    EXPECT_EQ(writes[1].after, 0x03AB02FAu);
    // The delay takes the upper half and the interval the lowest byte. The 0x77 between them is
    // not the setup's and stays.
    EXPECT_EQ(writes[2].after, 0x12347701u);
    EXPECT_EQ(writes[3].after, kStart + 60);
    // From 0xA5001003 the top byte and bit 12 stay, the counter value 3 goes to zero and bit 15 is
    // set.
    EXPECT_EQ(writes[4].after, 0xA5009000u) << "a new run: STARTMON set, counters and tag flags cleared";
    // Block 16 has a narrow mask, just bits 15 and 9, because the tag itself changes other bits
    // there. Block 21 belongs to no one but the writer, so its mask covers all 32 bits.
    EXPECT_EQ(TagSetupCodec::ReadBackMask(16), 0x8200u);
    EXPECT_EQ(TagSetupCodec::ReadBackMask(21), 0xFFFFFFFFu);
}

// Date, delay, interval, interrupt area, interrupt averaging and averaging exponent sit at their
// upper ends, so a field cut one bit short would show. The temperatures and capacitances lie
// exactly on raw steps, as 35.5 °C does at raw 151; a value between two steps would read back
// rounded and the comparison of the whole setup would fail.
TEST(TagSetupCodec, EveryFieldRoundTripsThroughTheBlocks) {
    TagSetupBanks banks = TypicalBanks();
    TagSetup setup;
    setup.startupDate = 0xFFFFFFFFu;
    setup.startupTime = 65535;
    setup.monInterval = 255;
    setup.tempLimitHigh = 35.5;
    setup.tempLimitLow = -12.0;
    setup.tempEnable = true;
    setup.xSensorEnable = true;
    setup.ySensorEnable = true;
    setup.xDifferential = true;
    setup.yDifferential = false;
    setup.outbandMode = true;
    setup.interruptMode = true;
    setup.interruptArea = 223;
    setup.interruptTimer = 200;
    setup.interruptAverage = 3;
    setup.averageExponent = 15;
    setup.xLimitLow = -0.25;
    setup.xLimitHigh = 3.5;
    setup.yLimitLow = 0.102;
    setup.yLimitHigh = 1.25;
    setup.startLogging = true;
    ASSERT_EQ(TagSetupCodec::Validate(banks, setup), "");
    for (const TagSetupBlockWrite& write : TagSetupCodec::Plan(banks, setup)) {
        // Block 255 is the start date, kept in the image as a word of its own and not in the
        // monitor registers.
        if (write.block == 255) {
            banks.startupDateWord = write.after;
        } else {
            banks.monregBank.words[write.block - 16] = write.after;
        }
    }
    EXPECT_EQ(TagSetupCodec::Decode(banks), setup);
    // Besides the bits set in the image, the mask takes in bits 10 and 11, which are clear there
    // and must stay clear.
    EXPECT_EQ(banks.monregBank.Block(17) & 0xFF00FCC0u, 0x5A00F0C0u) << "bits not owned kept";
    EXPECT_EQ(banks.monregBank.AlarmMonCounter(), 0xAB);
}

// A date alone means midnight, 8 hours before the start time used here. A zone offset is
// subtracted: 09:00+01:00 and 03:30-04:30 are both 08:00 UTC. A time before 1970 is accepted by
// the parser and gives negative seconds. Dates that do not exist, hour 24, single-digit months and
// half-written times or zones are refused.
TEST(TagSetupCodec, AStartDateIsNowOrAnIsoDateInLocalTimeUnlessItNamesItsZone) {
    PinTimeZoneToUtc();
    const struct {
        const char* text;
        bool ok;
        int64_t seconds;
    } cases[] = {
        {"now", true, 1234567},
        {"2026-02-20", true, int64_t{kStart} * 60 - 8 * 3600},
        {"2026-02-20T08:00", true, int64_t{kStart} * 60},
        {"2026-02-20 08:00:30", true, int64_t{kStart} * 60 + 30},
        {"2026-02-20T09:00+01:00", true, int64_t{kStart} * 60},
        {"2026-02-20T03:30-04:30", true, int64_t{kStart} * 60},
        {"2026-02-20T08:00Z", true, int64_t{kStart} * 60},
        {"1969-12-31T23:59Z", true, -60},
        {"2026-02-30T08:00", false, 0},
        {"2026-02-20T24:00", false, 0},
        {"2026-2-20", false, 0},
        {"2026-02-20T08", false, 0},
        {"2026-02-20T08:00+1", false, 0},
        {"yesterday", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t seconds = 0;
        // The second argument is the current time handed in by the caller, so the result for "now"
        // can be checked exactly without a clock.
        EXPECT_EQ(TagSetupCodec::ParseStartText(c.text, 1234567, seconds), c.ok);
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds);
        }
    }
    EXPECT_EQ(TagSetupCodec::StartText(kStart), "2026-02-20 08:00");
}

class TagSetupTest : public ::testing::Test {
protected:
    // The simulator has to be mapped to the port before the scan, and the tap needs its pointer
    // before the reader writes console lines that may arm a fault. The log is cleared last, so
    // that the commands of the scan are not counted in the tests.
    void SetUp() override {
        PinTimeZoneToUtc();
        sim = std::make_unique<SimProcess>(std::vector<std::string>{"--family", "RKB", "--clock-rate", "0"});
        sim->mapToCom(kPort);
        tap.sim = sim.get();
        ASSERT_TRUE(reader.ScanPort(kPort));
        sim->clearLog();
    }
    // The link is closed while the simulator still runs. The members are destroyed in reverse
    // order afterwards, the simulator first.
    void TearDown() override { reader.Disconnect(); }

    // The check is an EXPECT because the function returns a value, which the ASSERT macros do not
    // allow. After a failed read the test goes on with whatever the banks hold.
    TagSetupBanks Read() {
        TagSetupBanks banks;
        std::string error;
        EXPECT_TRUE(TagSetupOperation(reader).Read(banks, error)) << error;
        return banks;
    }
    // A write is recognised by the command text starting with 5C10; rfind at position 0 is a test
    // for that prefix. The count runs from the last clearLog.
    size_t WritesSent() const {
        const auto sent = sim->receivedCommands();
        return static_cast<size_t>(std::count_if(
            sent.begin(), sent.end(), [](const std::string& c) { return c.rfind("5C10", 0) == 0; }));
    }
    // A logging setup every field of which differs from the fresh tag's.
    static TagSetup LoggingSetup(const TagSetupBanks& banks) {
        TagSetup setup = TagSetupCodec::Decode(banks);
        setup.startupDate = kStart;
        setup.startupTime = 30;
        setup.monInterval = 15;
        setup.tempLimitHigh = 25.0;
        setup.tempLimitLow = 2.0;
        setup.xSensorEnable = true;
        setup.xDifferential = true;
        setup.xLimitLow = 0.5;
        setup.xLimitHigh = 1.5;
        setup.averageExponent = 3;
        setup.startLogging = true;
        return setup;
    }

    ConsoleTap tap;
    CReader reader{&tap};
    std::unique_ptr<SimProcess> sim;
};

TEST_F(TagSetupTest, ASetupWrittenToTheTagIsReadBackAndReportedAsSet) {
    const TagSetupBanks before = Read();
    const TagSetup setup = LoggingSetup(before);
    std::vector<TagSetupBlockWrite> written;
    std::string error;
    ASSERT_TRUE(TagSetupOperation(reader).Apply(before, setup, written, error)) << error;
    std::vector<int> blocks;
    for (const auto& write : written) {
        blocks.push_back(write.block);
    }
    // Blocks 17 and 22 join the list here, as the X sensor is switched on and its limits change.
    // The comparison after it reads the tag afresh, so it does not rely on what Apply itself read
    // back.
    EXPECT_EQ(blocks, (std::vector<int>{17, 18, 20, 21, 22, 255, 16}));
    EXPECT_EQ(TagSetupCodec::Decode(Read()), setup);

    MonitorResults results;
    struct NoView : ResultsReadoutView {
        void SetGaugeRange(int) override {}
        void SetGauge(int) override {}
        void ReplaceText(const char*) override {}
        void ClearText() override { text.clear(); }
        void AppendText(const std::string& value) override { text += value; }
        void ResetMonitorData() override {}
        void ReadoutDecoded(const MonitorResults&) override {}
        std::string text;
    } view;
    // The report is collected as text through the view. Its degree sign is the single byte 0xB0,
    // not the two-byte UTF-8 form used in the refusal messages.
    ASSERT_TRUE(MonitorReadout(reader, results, view).Run(true, 0));
    for (const char* line : {"Mon Status:\tLogging Started\r\n", "Startup Date:\t20.02.2026 08:00\r\n",
                             "Startup Time [min]:\t    30\r\n", "Mon Intervall [min]:\t    15\r\n",
                             "Temp Limit High [\xB0"
                             "C]:\t 25.00\r\n",
                             "Temp Limit Low [\xB0"
                             "C]:\t  2.00\r\n",
                             "Artith. Average [2^AV]:\t     3\r\n", "Limit High [pf]:\t 1.500\r\n",
                             "Limit Low [pf]:\t 0.500\r\n",
                             "Monitor Mode:\tTemperatur (Continuous), X-Sensor (Differential)\r\n"}) {
        EXPECT_NE(view.text.find(line), std::string::npos) << line;
    }
}

TEST_F(TagSetupTest, ARefusedSetupWritesNothing) {
    const TagSetupBanks banks = Read();
    TagSetup setup = LoggingSetup(banks);
    // At 0.5 °C a step and an offset of 40 the highest raw value 255 gives 87.5 °C, so 100 cannot
    // be stored. Refused() tells such a setup from one that failed on the way to the tag, which
    // the next test checks.
    setup.tempLimitHigh = 100.0;
    sim->clearLog();
    std::vector<TagSetupBlockWrite> written;
    std::string error;
    TagSetupOperation operation(reader);
    EXPECT_FALSE(operation.Apply(banks, setup, written, error));
    EXPECT_TRUE(operation.Refused());
    EXPECT_NE(error.find("-40.00 to 87.50"), std::string::npos) << error;
    EXPECT_EQ(WritesSent(), 0u);
}

// The console lines give the block in hex, so Adr 15 is block 21. It is fourth in the plan, after
// 17, 18 and 20. The expected word 001E000F is the delay of 30 minutes (0x1E) over the interval of
// 15 (0x0F).
TEST_F(TagSetupTest, AFailedWriteOrReadBackNamesItsBlockAndTheBlocksAlreadyWritten) {
    const struct {
        const char* what;
        std::function<void()> arm;
        const char* error;
    } cases[] = {
        {"write refused", [&] { tap.FaultOn("Tag Write Adr 15\n", "fault badaddr 10"); },
         "Writing block 21 failed; blocks already written: 17, 18, 20"},
        {"read-back failed", [&] { tap.FaultOn("Tag Read Adr 15\n", "fault badaddr 10"); },
         "Reading back block 21 failed; blocks already written: 17, 18, 20"},
        {"read back differs", [&] { ASSERT_EQ(sim->control("block 21 stuck"), "OK block 21 stuck"); },
         "Block 21 read back as 00000000 instead of 001E000F; blocks already written: 17, 18, 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the fresh image again. Blocks 17, 18 and 20 were written by the
        // case before, and without the reload they would already match the setup and drop out of
        // the plan and the message.
        ASSERT_EQ(sim->control("load " + SimProcess::imagePath("fresh-tag.img")).substr(0, 2), "OK");
        const TagSetupBanks banks = Read();
        c.arm();
        std::vector<TagSetupBlockWrite> written;
        std::string error;
        TagSetupOperation operation(reader);
        EXPECT_FALSE(operation.Apply(banks, LoggingSetup(banks), written, error));
        EXPECT_FALSE(operation.Refused());
        EXPECT_EQ(error, c.error);
        // A block counts as written only after its read-back agreed, so block 21 is missing from
        // the list even where the write itself went through.
        EXPECT_EQ(written.size(), 3u);
        EXPECT_EQ(sim->control("block 21 free"), "OK block 21 free");
        ASSERT_EQ(sim->control("fault clear"), "OK fault clear");
    }
}

TEST_F(TagSetupTest, ConfigureTagWritesTheLimitsOfBlock18AsReadUnlessASetupSetThem) {
    struct Silent : MeasurementPageView {
        void ShowStatus(const std::string&) override {}
        void ShowTemperature(const std::string&) override {}
        void ShowResultsText(const std::string&) override {}
        void FieldSwitched(bool) override {}
        void MeasurementStarted() override {}
        void MeasurementRead(const MeasurementResult&) override {}
    } pages;
    MonitorResults results;
    // The word is chosen so that each byte can be told apart: 0x12 and 0x34 are the limits and
    // 0x5678 is the half that must be carried over in both runs.
    ASSERT_EQ(sim->control("block 18 12345678"), "OK 12345678");
    ASSERT_TRUE(TagConfiguration(reader, results, pages).Run());
    EXPECT_EQ(sim->control("block 18"), "OK 12345678");

    // A second object is used because limits handed over from a setup stay with the
    // TagConfiguration that received them; the first one had none and so wrote back what it read.
    TagConfiguration afterSetup(reader, results, pages);
    afterSetup.UseLimitsFromSetup(0x8C, 0x60);
    ASSERT_TRUE(afterSetup.Run());
    EXPECT_EQ(sim->control("block 18"), "OK 8C605678") << "the setup's limits, the low half as read";
    EXPECT_EQ(afterSetup.tempLimitHighSetting, 0x8C);
    EXPECT_EQ(afterSetup.tempLimitLowSetting, 0x60);
}

} // namespace
