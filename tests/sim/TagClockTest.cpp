// The tag's own clock and the logging run it drives, through the reader model and the control lines, with
// a stopped real clock so every sample falls where the interval puts it.
#include "ControlInterpreter.h"
#include "ReaderDevice.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr uint32_t kStartMon = 1u << 15;
constexpr uint32_t kLoggingActive = 1u << 14;
constexpr uint32_t kOverflow = 1u << 13;
constexpr uint32_t kAlarm = 1u << 10;
constexpr uint32_t kOutband = 1u << 9;
constexpr uint32_t kInterruptFlag = 1u << 8;

TagMemory loggerTag(uint32_t mode, uint32_t area) {
    TagMemory memory;
    memory.setBlock(1, 0x00800000);
    memory.setBlock(2, 0xE03E4820);
    memory.setBlock(14, 0x00003228); // 0.50 degrees per step, 40 degrees offset
    memory.setBlock(17, mode);
    memory.setBlock(18, 0x8C600000); // limits 30 and 8 degrees
    memory.setBlock(20, area);
    memory.setBlock(21, 0x0005000A); // delay 5 minutes, interval 10
    return memory;
}

class TagClockTest : public ::testing::Test {
protected:
    void make(TemperatureSource temperature, uint32_t mode = 0x01, uint32_t area = 0x020000FA) {
        device = std::make_unique<ReaderDevice>("RKB", loggerTag(mode, area), temperature, 1000);
        device->tag().setClockRate(0.0);
        control = std::make_unique<ControlInterpreter>(*device);
    }
    // A block write as the program sends it, at real time nowMs.
    void write(int block, uint32_t word, int64_t nowMs = 0) {
        char command[32];
        std::snprintf(command, sizeof command, "5C10%02Xn%02X%02X%02X%02X", block, word & 0xFF,
                      (word >> 8) & 0xFF, (word >> 16) & 0xFF, word >> 24);
        ASSERT_EQ(device->onFrame(command, true, nowMs).bytes.substr(6, 1), "0") << command;
    }
    uint32_t block(int n) const { return device->tag().memory().block(n); }
    uint32_t status() const { return block(16); }

    std::unique_ptr<ReaderDevice> device;
    std::unique_ptr<ControlInterpreter> control;
};

TEST_F(TagClockTest, ALoggingRunStoresASampleEveryIntervalFromTheDelayAsTheClockAdvances) {
    make(TemperatureSource::ramp(0.0, 0.1)); // 0.1 degrees a minute on the tag's clock
    write(16, 0x000000FF);                   // stale counter, no STARTMON: nothing runs
    EXPECT_EQ(control->execute("advance 100", 0), "OK advance 100 logging no monCounter 255");
    write(16, kStartMon);
    EXPECT_EQ(status() & (kLoggingActive | 0xFF), kLoggingActive) << "a new run counts from zero";
    EXPECT_EQ(control->execute("advance 15", 0), "OK advance 15 logging yes monCounter 0")
        << "one sample (5 minutes in): the record is not complete";
    EXPECT_EQ(control->execute("advance 585", 0), "OK advance 585 logging yes monCounter 15");
    for (int record = 0; record < 15; ++record) {
        uint32_t expected = 0;
        for (int sample = 0; sample < 4; ++sample) {
            // sample k is taken 100 + 5 + 10 k minutes into the ramp: 10.5 + k degrees
            expected |= static_cast<uint32_t>(101 + 2 * (4 * record + sample)) << (8 * sample);
        }
        EXPECT_EQ(block(30 + record), expected) << "record " << record << " behind the two interrupt blocks";
    }
    EXPECT_EQ(block(45), 0u);
    EXPECT_EQ(status() & kAlarm, kAlarm) << "from 31 degrees on the samples lie above the high limit";

    write(16, 0); // the program stops the run
    EXPECT_EQ(control->execute("advance 600", 0), "OK advance 600 logging no monCounter 0");
    EXPECT_EQ(block(45), 0u);
}

TEST_F(TagClockTest, TheRealClockDrivesTheTagClockAtItsRate) {
    make(TemperatureSource::constant(25.0));
    device->tag().setClockRate(60.0); // a simulated hour per real minute
    write(16, kStartMon, 1000);
    device->tag().advance(1000 + 44999); // 44.999 simulated minutes: samples at 5, 15, 25, 35
    EXPECT_EQ(status() & 0xFF, 1u);
    EXPECT_EQ(block(30), 0x82828282u);
    device->onFrame("F00000", true, 1000 + 46000); // the field going off does not stop a run
    EXPECT_EQ(block(31) & 0xFF, 0x82u);
    EXPECT_EQ(status() & kAlarm, 0u);
}

TEST_F(TagClockTest, AFullMemoryEndsTheRunWithMemoryOverflow) {
    make(TemperatureSource::constant(25.0), 0x01, 0x0200001E); // monArea 30: 4 data blocks, 2 for interrupts
    write(16, kStartMon);
    EXPECT_EQ(control->execute("advance 100000", 0), "OK advance 100000 logging no monCounter 2");
    EXPECT_EQ(status() & (kStartMon | kLoggingActive | kOverflow), kStartMon | kOverflow);
    EXPECT_EQ(block(31), 0x82828282u);
    EXPECT_EQ(block(32), 0u) << "nothing past the monitor area";
}

TEST_F(TagClockTest, EachModeStoresItsRecordLayout) {
    struct Case {
        const char* what;
        uint32_t mode;
        uint32_t startStatus;
        int firstBlock;
        uint32_t firstRecord;
        uint32_t extra; // status bits expected besides the counter
    } cases[] = {
        // 3 degrees (raw 86) is below the low limit
        {"temperature", 0x01, kStartMon, 30, 0x56565656, kAlarm},
        {"outband with time index", 0x01, kStartMon | kOutband, 30, 0x01560056, kAlarm},
        {"temperature and X", 0x0103, kStartMon, 30, 0x64566456, kAlarm},
        {"temperature, X and Y", 0x0107, kStartMon, 30, 0x00196456, kAlarm},
        {"outband, X and Y", 0x0107, kStartMon | kOutband, 30, 0x19640056, kAlarm},
        {"X alone from the first block", 0x0102, kStartMon, 28, 0x64646464, 0},
        {"X and Y", 0x0106, kStartMon, 30, 0x19641964, 0},
        {"interrupt events outside the X limits", 0x010B, kStartMon, 28, 0x00001964,
         kAlarm | kInterruptFlag | (2u << 16)}, // the interrupt area holds two
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(TemperatureSource::constant(3.0), c.mode);
        device->tag().setSensors(1.6, 0.8); // X differential: raw 100; Y single ended: raw 25
        write(22, 0x00640032);              // X limits 0x32 to 0x64 codes: 100 x 16 lies above
        write(16, c.startStatus);
        control->execute("advance 40", 0); // samples at 5, 15, 25, 35
        EXPECT_EQ(block(c.firstBlock), c.firstRecord);
        EXPECT_EQ(status() & ~(kStartMon | kOutband | kLoggingActive | 0xFFu), c.extra);
    }
}

TEST_F(TagClockTest, AdvanceTakesWholeMinutesWithinItsRange) {
    make(TemperatureSource::constant(25.0));
    for (const char* line : {"advance", "advance -1", "advance 1.5", "advance 10000001", "advance 5 6"}) {
        EXPECT_EQ(control->execute(line, 0), "ERR advance MINUTES (0 to 10000000)") << line;
    }
}

} // namespace
