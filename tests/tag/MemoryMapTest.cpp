/*
 * Checks how raw tag memory words become partition sizes, calibration, limits, flags, identity and
 * dates, and how inventory and timing text is parsed. Most cases fill the word arrays by hand,
 * call a decode method and compare the resulting fields, so neither reader nor tag is needed.
 * Tables run in loops, with a trace that names the failing case. The date tests change the time
 * zone of the whole process and depend on it being pinned to UTC.
 */
#include "InventoryText.h"
#include "MeasurementTiming.h"
#include "MonitorResults.h"
#include "TagDate.h"
#include "UtcZone.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// For monArea 250 the sizes are 250 - 26 = 224 monitor blocks and 254 - 250 = 4 user blocks,
// starting at block 250 + 2 = 252. The monitor size never falls below 1, which areas 0 and 26
// check; at 254 no user block is left and the first one would be 256.
TEST(Partition, SizesFollowMonArea) {
    struct Case {
        int monArea, monSize, userCount, userFirstBlock;
    } cases[] = {
        {250, 224, 4, 252}, {26, 1, 228, 28}, {0, 1, 254, 2}, {27, 1, 227, 29}, {254, 228, 0, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.monArea);
        EXPECT_EQ(TagLayout::MonSizeFor(c.monArea), c.monSize);
        EXPECT_EQ(TagLayout::UserCountFor(c.monArea), c.userCount);
        EXPECT_EQ(TagLayout::UserFirstBlockFor(c.monArea), c.userFirstBlock);
    }
}

// The count is the records plus the interrupt area, limited by the monitor size: 3 + 2 = 5, while
// 200 + 40 = 240 is cut to 224.
TEST(Partition, MondatBlocksWorthReading) {
    struct Case {
        int monCounter, interruptArea, monArea, blocks;
    } cases[] = {
        {5, 0, 250, 5}, {200, 40, 250, 224}, {3, 2, 250, 5},
        {0, 0, 250, 0}, {255, 0, 255, 228}, // monSize 229 would run past block 255
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.monCounter);
        MonitorResults r;
        r.monregBank.words[0] = static_cast<uint32_t>(c.monCounter);
        // Word 4 holds the interrupt area in its top byte and monArea in its lowest one.
        r.monregBank.words[4] =
            static_cast<uint32_t>(c.interruptArea) << 24 | static_cast<uint32_t>(c.monArea);
        r.DecodeReadPlan(true);
        EXPECT_EQ(r.mondatBlocksToRead, c.blocks);
    }
}

TEST(Partition, SizesKeptWhileLinkIsDown) {
    MonitorResults r;
    r.monregBank.words[4] = 250;
    r.DecodeReadPlan(true);
    r.monregBank.words[4] = 100;
    // With false, monArea follows the new word but the sizes stay; derived from 100 they would be
    // 74 and 154.
    r.DecodeReadPlan(false);
    EXPECT_EQ(r.monArea, 100);
    EXPECT_EQ(r.monSize, 224);
    EXPECT_EQ(r.userCount, 4);
}

TEST(Partition, StartupDateIsLastUserWordAndZeroWithoutUserBlocks) {
    UserBank user;
    // The fill pattern makes a read of any other word show up. A count of 4 selects index 3, and a
    // count of 0 or below must return 0 instead of indexing before the array.
    user.words.fill(0xDEADBEEF);
    user.words[3] = 21000000;
    EXPECT_EQ(user.StartupDate(4), 21000000u);
    EXPECT_EQ(user.StartupDate(0), 0u);  // monArea 254
    EXPECT_EQ(user.StartupDate(-1), 0u); // monArea 255
}

struct TempCase {
    int tagType, block13, block14;
    double slope, offset;
};

// The high byte of the calibration word is the slope in hundredths and the low byte the offset:
// 0x2A05 gives 42 / 100 = 0.42 and 5. Type 0x80 takes it from block 14 and type 0x90 from block
// 13; the other block holds a different value, so a wrong choice is noticed.
TEST(Temperature, CalibrationBlockChosenByTagType) {
    const TempCase cases[] = {
        {0x80, 0x0000, 0x2A05, 0.42, 5.0},
        {0x90, 0x2A05, 0x1111, 0.42, 5.0},
        {0x80, 0x0000, 0x0003, 1.0, 3.0}, // raw slope 0 means 1 degree per LSB
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tagType);
        MonitorResults r;
        r.uidBank.words[1] = static_cast<uint32_t>(c.tagType) << 16;
        r.uidBank.words[13] = static_cast<uint32_t>(c.block13);
        r.uidBank.words[14] = static_cast<uint32_t>(c.block14);
        r.DecodeMeasurementPlan(true);
        EXPECT_DOUBLE_EQ(r.temperature.slope, c.slope);
        EXPECT_DOUBLE_EQ(r.temperature.offset, c.offset);
    }
}

TEST(Temperature, UnknownTagTypeKeepsPreviousCalibration) {
    MonitorResults r;
    r.uidBank.words[1] = 0x80u << 16;
    r.uidBank.words[14] = 0x2A05;
    r.DecodeMeasurementPlan(true);
    // Both blocks now hold 0x0101, so using either would give 100 * 0.01 - 1 = 0 and not the 37 of
    // the earlier calibration. The type itself is still updated.
    r.uidBank.words[1] = 0x55u << 16;
    r.uidBank.words[14] = 0x0101;
    r.uidBank.words[13] = 0x0101;
    r.DecodeMeasurementPlan(true);
    EXPECT_EQ(r.tagType, 0x55);
    EXPECT_DOUBLE_EQ(r.temperature.Celsius(100), 37.0);
}

TEST(Temperature, Conversion) {
    // The offset is subtracted: 100 * 0.42 - 5 = 37.
    EXPECT_DOUBLE_EQ(TemperatureScale::FromRaw(42, 5).Celsius(100), 37.0);
    EXPECT_DOUBLE_EQ(TemperatureScale::FromRaw(0, 5).Celsius(100), 95.0);
    EXPECT_DOUBLE_EQ(TemperatureScale::FromRaw(42, 5).Celsius(0), -5.0);
}

// A raw sample is scaled by 16, reduced by the offset, divided by the factor and reduced by the
// calibration; each count is 0.002 pF, or half that when differential. For 0x20 this is (512 -
// 256) * 0.002 = 0.512. A factor of 0 leaves the value undivided.
TEST(Capacitance, SamplesAndLimits) {
    struct Case {
        int normOffset, normFactor, calibration;
        bool differential;
        int raw;
        double picofarad;
    } cases[] = {
        {0, 0, 0x100, false, 0x20, 0.512}, {0, 0, 0x100, true, 0x20, 0.256},
        {100, 5, 0, false, 1, -0.032}, // (16 - 100) / 5 truncates to -16, not -17
        {16, 2, 0, true, 0x11, 0.128},     {0, 0, 0x100, false, 0, -0.512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        const CapacitanceChannel channel{c.normOffset, c.normFactor, c.calibration, c.differential};
        EXPECT_NEAR(channel.Picofarad(c.raw), c.picofarad, 1e-12);
    }
    const CapacitanceChannel singleEnded{0, 0, 0x100, false};
    const CapacitanceChannel differential{0, 0, 0x100, true};
    // Limits are already in the 12-bit scale and are not multiplied by 16: (0x900 - 0x100) * 0.002
    // = 4.096.
    EXPECT_DOUBLE_EQ(singleEnded.LimitPicofarad(0x900), 4.096);
    EXPECT_DOUBLE_EQ(differential.LimitPicofarad(0x900), 2.048);
    EXPECT_NEAR(CapacitanceChannel::AdjustPicofarad(63), 11.34, 1e-12);
}

TEST(MonregFields, EveryFieldFromItsBits) {
    MonitorResults r;
    auto& w = r.monregBank.words;
    w[0] = 0x00ABEF07;  // block 16: counter 7, flags 8-15 all set except bit 12, interrupt counter 0xAB
    w[1] = 0x00CD033B;  // block 17: temp, x, interrupt mode, average 3 (bits 4-5), x and y differential
    w[2] = 0x7F1E5678;  // block 18
    w[4] = 0x4C1205FA;  // block 20: area 250, average exponent 5, alarm counter 0x12, interrupt area 0x4C
    w[5] = 0x01230045;  // block 21: interval 0x45, startup time 0x123
    w[7] = 0x0FFF0800;  // block 23
    w[8] = 0x0003FFFF;  // block 24: offset 0xFFF, factor 3 (bits 12-15 not part of the offset)
    // Each byte holds one adjustment: the value in bits 0-5 and the enable flag in bit 6. 0x80
    // therefore counts as disabled with value 0, and 0x3F as 63 but disabled.
    w[10] = 0x7F3F8040; // block 26: x neg 0 enabled, x pos 0, y neg 63, y pos 63 enabled
    // The F digits in bits 12-15 and 28-31 belong to neither calibration and must be masked out,
    // leaving 0x123 and 0xABC.
    w[11] = 0xFABCF123; // block 27
    r.userCount = 4;
    r.DecodeReadPlan(true);
    r.DecodeAll();
    EXPECT_EQ(r.monCounter, 7);
    EXPECT_TRUE(r.interruptFlag && r.outbandMode && r.alarmFlag && r.battError && r.memoryOverflow &&
                r.loggingActive && r.startMon);
    EXPECT_EQ(r.interruptCounter, 0xAB);
    EXPECT_TRUE(r.tempEnable && r.xSensorEnable && !r.ySensorEnable && r.interruptMode);
    EXPECT_EQ(r.interruptAverage, 3);
    // The same low byte read as a whole: 0x3B also carries the enable bits, interrupt mode and
    // average checked above.
    EXPECT_EQ(r.afiByte, 0x3B);
    EXPECT_TRUE(r.x.differential && r.y.differential);
    EXPECT_EQ(r.interruptTimer, 0xCD);
    EXPECT_EQ(r.monregBank.TempLimitLowRaw(), 0x1E);
    EXPECT_EQ(r.monregBank.TempLimitHighRaw(), 0x7F);
    EXPECT_EQ(r.monArea, 250);
    EXPECT_EQ(r.averageExponent, 5);
    EXPECT_EQ(r.alarmMonCounter, 0x12);
    EXPECT_EQ(r.interruptArea, 0x4C);
    EXPECT_EQ(r.monInterval, 0x45);
    EXPECT_EQ(r.startupTime, 0x123);
    EXPECT_EQ(r.monregBank.YLimitLowRaw(), 0x800);
    EXPECT_EQ(r.monregBank.YLimitHighRaw(), 0xFFF);
    EXPECT_EQ(r.x.normOffset, 0xFFF);
    EXPECT_EQ(r.x.normFactor, 3);
    EXPECT_TRUE(r.xAdjustNegativeEnabled && !r.xAdjustPositiveEnabled && !r.yAdjustNegativeEnabled &&
                r.yAdjustPositiveEnabled);
    EXPECT_DOUBLE_EQ(r.xAdjustNegative, 0.0);
    EXPECT_NEAR(r.yAdjustNegative, 63 * 0.18, 1e-12);
    EXPECT_NEAR(r.yAdjustPositive, 63 * 0.18, 1e-12);
    EXPECT_EQ(r.x.calibration, 0x123);
    EXPECT_EQ(r.y.calibration, 0xABC);
}

TEST(UidFields, IdentityFromBlocksZeroToThree) {
    UidBank uid;
    // The UID text is word 2 followed by word 3, each padded to eight digits; 0x0000ABCD shows
    // that leading zeros are kept.
    uid.words = {0x00071234, 0x00900000, 0xE03E0102, 0x0000ABCD};
    EXPECT_EQ(uid.TagRevision(), 0x1234);
    EXPECT_EQ(uid.TagVersion(), 7);
    EXPECT_EQ(uid.TagType(), 0x90);
    EXPECT_EQ(uid.IcMfgCode(), 0x3E);
    EXPECT_EQ(uid.UidText(), "E03E01020000ABCD");
}

TEST(Dates, MinutesBecomeSignedSeconds) {
    PinTimeZoneToUtc();
    // 21000030 minutes times 60 gives 1260001800 seconds.
    EXPECT_EQ(TagDate::MinutesToSeconds(21000000 + 3 * 10), 1260001800);
    EXPECT_EQ(TagDate::FormatLocal(TagDate::MinutesToSeconds(21000030), "%d.%m.%Y %H:%M"),
              "05.12.2009 08:30");
    EXPECT_EQ(TagDate::MinutesToSeconds(0xFFFFFFFFu), -60); // wraps like the tag's 32-bit seconds
    EXPECT_EQ(TagDate::FormatLocal(0, "%d. %b %Y"), "01. Jan 1970");
}

// The report's rows write their dates by hand: the same text as strftime's in every zone, at the ends of
// the tag's 32-bit seconds and beyond four-digit years; nothing where the time cannot be converted.
TEST(Dates, RowDatesAreTheFormattedLocalDateInEveryZone) {
    const char* const zones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "NPT-5:45", "XYZ4:30"};
    // Besides the 32-bit ends, 1774746000 is the second at which the CET zone changes to summer
    // time. The next to last two values lie just before year 1000 and at the start of year 10000
    // in UTC, and INT64_MAX cannot be converted. The zones with 45 and 30 minute offsets check the
    // minutes.
    const int64_t instants[] = {INT32_MIN,      -60,        0,         1260001800,
                                1774746000,     1772438400, INT32_MAX, -30610224001,
                                253402300800LL, INT64_MAX};
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        tzset();
        for (const int64_t instant : instants) {
            const std::time_t seconds = static_cast<std::time_t>(instant);
            // Text already in the row shows that the date is appended, and that a failed
            // conversion leaves the row as it was.
            std::string row = "001 ";
            const bool dated = TagDate::AppendLocalDayAndMinute(row, seconds);
            const std::string expected = TagDate::FormatLocal(seconds, "%d.%m.%Y %H:%M");
            EXPECT_EQ(row, "001 " + expected) << zone << " " << instant;
            EXPECT_EQ(dated, !expected.empty()) << zone << " " << instant;
        }
    }
    // TZ applies to the whole process, so later tests would otherwise run in the last zone of the
    // table.
    PinTimeZoneToUtc();
}

TEST(FirstSample, ElementBehindInterruptArea) {
    MonitorResults r;
    r.monregBank.words[0] = 3;              // monCounter 3
    r.monregBank.words[4] = 2u << 24 | 250; // interrupt area 2
    // The elements of the interrupt area come first, so with an area of 2 the first regular sample
    // is at index 2: 0x64 is 100. Reading it takes 2 + 3 = 5 blocks.
    r.mondatBank.words[2] = 0x64;
    r.DecodeMeasurementPlan(true);
    int raw = -1;
    ASSERT_TRUE(r.FirstRegularSample(raw));
    EXPECT_EQ(raw, 100);
    EXPECT_EQ(r.mondatBlocksToRead, 5);

    r.monregBank.words[0] = 0; // no record logged
    r.DecodeMeasurementPlan(true);
    EXPECT_FALSE(r.FirstRegularSample(raw));

    // One record is logged here, so the refusal can come only from position 255, beyond the 224
    // monitor blocks.
    r.monregBank.words[0] = 1;
    r.monregBank.words[4] = 255u << 24 | 250; // first record would lie outside the image
    r.DecodeMeasurementPlan(true);
    EXPECT_FALSE(r.FirstRegularSample(raw));
}

// The first two bytes are cut out by position and the rest becomes the UID, with a space added at
// its end. Short or empty input yields what is there instead of failing.
TEST(Inventory, FixedPositionsAndShortText) {
    const InventoryText full = InventoryText::Parse("0A 09 08 07 06 05 04 03 02 01");
    EXPECT_EQ(full.afi, "0A");
    EXPECT_EQ(full.dsfid, "09");
    EXPECT_EQ(full.uid, "08 07 06 05 04 03 02 01 ");

    const InventoryText shortText = InventoryText::Parse("0A 09 08 0");
    EXPECT_EQ(shortText.afi, "0A");
    EXPECT_EQ(shortText.dsfid, "09");
    EXPECT_EQ(shortText.uid, "08 0 ");

    const InventoryText empty = InventoryText::Parse("");
    EXPECT_EQ(empty.afi + empty.dsfid + empty.uid, "");
}

// Both read the leading number as seconds and ignore what follows it. Text without a positive
// number gives a load time of 0 but a period of 90 s, and a number too large for int milliseconds
// is held at INT_MAX.
TEST(Timing, LoadTimeAndPeriodFromText) {
    struct Case {
        const char* text;
        int loadMs, periodMs;
    } cases[] = {
        {"3", 3000, 3000}, {"3s", 3000, 3000}, {" 10", 10000, 10000}, {"sec", 0, 90000},
        {"", 0, 90000},    {"0", 0, 90000},    {"-2", 0, 90000},      {"99999999999", INT_MAX, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MeasurementTiming::LoadTimeMs(c.text), c.loadMs);
        EXPECT_EQ(MeasurementTiming::RepeatPeriodMs(c.text), c.periodMs);
    }
}

} // namespace
