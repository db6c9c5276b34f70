/*
 * Simulates a logging sensor tag on top of its block memory, where settings, status and records
 * live. Time passes only when a caller hands in nowMs: advance() finishes a charging measurement
 * through logRecord() and stores the due samples of a started run through logDueSamples() and
 * logSample(). write() and the methods that cut power or move the clock call advance() first, so
 * that what was due is logged under the old state. run_ holds the position of the next sample and
 * record.
 */
#include "SensorTag.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr uint32_t kMonCounterMask = 0x000000FF;
constexpr uint32_t kInterruptFlagBit = 1u << 8;
constexpr uint32_t kOutbandBit = 1u << 9;
constexpr uint32_t kAlarmBit = 1u << 10;
constexpr uint32_t kBattErrorBit = 1u << 11;
constexpr uint32_t kOverflowBit = 1u << 13;
constexpr uint32_t kInterruptCounterMask = 0x00FF0000;
constexpr int kInterruptCounterShift = 16;
constexpr int64_t kMsPerMinute = 60000;
constexpr int kMonAreaBase = 26;
constexpr int kMondatBlocksOnTag = TagMemory::kBlockCount - SensorTag::kFirstMondatBlock;
constexpr int kCodePerRaw = 16;
constexpr double kPicofaradPerCount = 0.001;
constexpr uint32_t kCode12 = 0xFFF;
constexpr uint32_t kLoggingActiveBit = 1u << 14;
constexpr uint32_t kStartMonBit = 1u << 15;
constexpr int kSamplesPerRecord = 4;
constexpr int kInterruptAreaShift = 24;
constexpr int kMaxRaw = 255;

uint8_t byteOf(uint32_t word, int index) {
    return static_cast<uint8_t>(word >> (8 * index));
}
} // namespace

SensorTag::SensorTag(const TagMemory& memory, TemperatureSource& temperature, int minLoadMs)
    : memory_(memory), temperature_(temperature), minLoadMs_(minLoadMs) {}

void SensorTag::setPresent(bool present, int64_t nowMs) {
    if (!present) {
        // This runs before present_ changes, because its advance() must judge the time up to nowMs
        // by the old state.
        losePower(nowMs);
    }
    present_ = present;
}

void SensorTag::setField(bool on, int64_t nowMs) {
    if (!on) {
        losePower(nowMs);
    }
    fieldOn_ = on;
}

void SensorTag::losePower(int64_t nowMs) {
    advance(nowMs);
    if (measurement_ == Measurement::Charging) {
        // The charge collapsed before the tag could log: it reports a battery error and no record.
        measurement_ = Measurement::Failed;
        updateStatus(kLoggingActiveBit, kBattErrorBit);
    }
}

void SensorTag::startMeasurement(int64_t nowMs) {
    advance(nowMs);
    run_ = Run{}; // the batteryless measurement takes STARTMON over
    measurement_ = Measurement::Charging;
    startMs_ = nowMs;
    updateStatus(kMonCounterMask | kBattErrorBit, kStartMonBit | kLoggingActiveBit);
}

void SensorTag::stopMeasurement(int64_t nowMs) {
    advance(nowMs);
    if (measurement_ == Measurement::Charging) {
        updateStatus(0, kBattErrorBit);
    }
    measurement_ = Measurement::Idle;
    updateStatus(kStartMonBit | kLoggingActiveBit, 0);
}

void SensorTag::advance(int64_t nowMs) {
    if (measurement_ == Measurement::Charging && powered() && nowMs - startMs_ >= minLoadMs_) {
        // The record carries the moment the load time ended, not the moment of this call: a start
        // at 1000 with 2000 ms of load samples at 3000 even if nobody asks until 9000.
        logRecord(startMs_ + minLoadMs_);
        measurement_ = Measurement::Logged;
    }
    logDueSamples(clockMs(nowMs));
}

int64_t SensorTag::clockMs(int64_t nowMs) const {
    // The tag's own clock may run fast or slow: with a rate of 1.5, 60000 ms outside are 90000 ms
    // here, plus the minutes added by advanceClock().
    return std::llround(static_cast<double>(nowMs) * clockRate_) + advancedMs_;
}

void SensorTag::advanceClock(int64_t minutes, int64_t nowMs) {
    // The first call logs a finished measurement with the clock before the jump, the second stores
    // the run samples that fall into the skipped minutes.
    advance(nowMs);
    advancedMs_ += minutes * kMsPerMinute;
    advance(nowMs);
}

void SensorTag::setSensors(double xPicofarad, double yPicofarad) {
    xPicofarad_ = xPicofarad;
    yPicofarad_ = yPicofarad;
}

void SensorTag::setBlockLock(int block, BlockLock lock) {
    if (lock == BlockLock::None) {
        locks_.erase(block);
    } else {
        locks_[block] = lock;
    }
}

TagWriteResult SensorTag::write(int block, uint32_t word, int64_t nowMs) {
    advance(nowMs);
    auto lock = locks_.find(block);
    if (block <= kLastUidBlock || (lock != locks_.end() && lock->second == BlockLock::Locked)) {
        return TagWriteResult::Protected;
    }
    // A stuck block claims success and keeps its old word, so only reading it back shows the
    // difference.
    if (lock != locks_.end() && lock->second == BlockLock::Stuck) {
        return TagWriteResult::Written;
    }
    // Read before setBlock() replaces the word: only a change of the start bit from 0 to 1 begins
    // a run, so writing it again while set leaves the run going.
    bool wasStarted = (memory_.block(kMonStatusBlock) & kStartMonBit) != 0;
    memory_.setBlock(block, word);
    if (block == kMonStatusBlock) {
        bool started = (word & kStartMonBit) != 0;
        if (started && !wasStarted) {
            // A new run: the tag counts its records and interrupt events from zero.
            run_ = Run{};
            run_.active = true;
            run_.startClockMs = clockMs(nowMs);
            updateStatus(kMonCounterMask | kInterruptCounterMask, kLoggingActiveBit);
        } else if (!started) {
            run_ = Run{};
        }
    }
    return TagWriteResult::Written;
}

void SensorTag::logDueSamples(int64_t clockNowMs) {
    if (!run_.active) {
        return;
    }
    if ((memory_.block(kMonStatusBlock) & kStartMonBit) == 0) {
        run_ = Run{};
        return;
    }
    uint32_t timer = memory_.block(kTimerBlock);
    int64_t interval = timer & 0xFF;
    int64_t delay = timer >> 16;
    // With no interval the due time would never move on in the loop below.
    if (interval == 0) {
        return;
    }
    // The tag counts whole minutes; a sample is stored once the minute it was taken in has passed.
    int64_t minutes = (clockNowMs - run_.startClockMs) / kMsPerMinute;
    // Delay 5 and interval 10 put samples at minutes 5, 15 and 25; the first is stored once minute
    // 6 is reached. A long gap between calls is caught up here, each sample with its own time.
    while (run_.active && delay + run_.nextSample * interval < minutes) {
        int64_t at = run_.startClockMs + (delay + run_.nextSample * interval) * kMsPerMinute;
        if (!logSample(run_.nextSample, at)) {
            return;
        }
        ++run_.nextSample;
    }
}

// Builds the bytes one sample leaves in memory, according to the mode, and packs them into the
// current record. Returns false only when the data area is full; a sample that stores nothing
// returns true, so the run moves on to the next index.
bool SensorTag::logSample(int64_t index, int64_t clockMs) {
    uint32_t mode = memory_.block(kMonModeBlock);
    bool temp = (mode & 1u) != 0;
    bool x = (mode & 2u) != 0;
    bool y = (mode & 4u) != 0;
    bool interrupt = (mode & 8u) != 0;
    bool outband = (memory_.block(kMonStatusBlock) & kOutbandBit) != 0;
    if (!temp && (interrupt || !x)) {
        return true; // nothing this mode logs at the interval
    }
    uint8_t t = rawTemperature(temperature_.at(clockMs));
    uint8_t xs = rawSensor(xPicofarad_, true);
    uint8_t ys = rawSensor(yPicofarad_, false);
    uint32_t limits = memory_.block(kLimitsBlock);
    bool outside = temp && (t < byteOf(limits, 2) || t > byteOf(limits, 3));
    if (outside) {
        updateStatus(0, kAlarmBit);
    }
    if (interrupt && x) {
        logInterruptEvent(index, xs, ys);
    }
    // In this mode temperatures within the limits are not stored, so the rows below carry the
    // sample index to keep their time known.
    if (outband && !outside && temp) {
        return true;
    }
    auto timeIndex = static_cast<uint8_t>(index & 0xFF);
    std::vector<uint8_t> row;
    if (!temp) {
        row = y ? std::vector<uint8_t>{xs, ys} : std::vector<uint8_t>{xs};
    } else if (interrupt || !x) {
        row = outband ? std::vector<uint8_t>{t, timeIndex} : std::vector<uint8_t>{t};
    } else if (outband) {
        row = {t, timeIndex, xs, static_cast<uint8_t>(y ? ys : 0)};
    } else {
        row = y ? std::vector<uint8_t>{t, xs, ys, 0} : std::vector<uint8_t>{t, xs};
    }
    // Rows are 1, 2 or 4 bytes long, so they fill a 32-bit record exactly: two-byte rows give 2
    // per record.
    int rowsPerRecord = kSamplesPerRecord / static_cast<int>(row.size());
    // X alone fills the data blocks from the first; every other mode starts behind the interrupt area.
    int first = (!temp && !y) ? 0 : byteOf(memory_.block(kAreaBlock), 3);
    int monArea = byteOf(memory_.block(kAreaBlock), 0);
    // At least one block is granted, and no more than the tag has: an area value of 36 asks for 10
    // blocks, 20 still gets 1.
    int room = std::min(std::max(monArea - kMonAreaBase, 1), kMondatBlocksOnTag);
    // Space is checked only when a record is opened, so one already begun can be filled to its
    // end.
    if (run_.row == 0) {
        if (first + run_.records >= room) {
            run_.active = false;
            updateStatus(kLoggingActiveBit, kOverflowBit);
            return false;
        }
        ++run_.records;
    }
    int block = kFirstMondatBlock + first + run_.records - 1;
    uint32_t word = run_.row == 0 ? 0 : memory_.block(block);
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Byte i of a row lands behind the earlier rows: with two-byte rows, row 1 uses shifts 16
        // and 24.
        int shift = 8 * (run_.row * static_cast<int>(row.size()) + static_cast<int>(i));
        word = (word & ~(0xFFu << shift)) | (static_cast<uint32_t>(row[i]) << shift);
    }
    memory_.setBlock(block, word);
    // The counter shows full records only, and stops at 255 to stay inside its eight bits.
    if (++run_.row == rowsPerRecord) {
        run_.row = 0;
        updateStatus(kMonCounterMask, static_cast<uint32_t>(std::min(run_.records, kMaxRaw)));
    }
    return true;
}

void SensorTag::logInterruptEvent(int64_t index, uint8_t x, uint8_t y) {
    uint32_t limits = memory_.block(kXLimitsBlock);
    uint32_t norm = memory_.block(kNormXBlock);
    int factor = static_cast<int>((norm >> 16) & kCode12);
    // Undoes the scaling of rawSensor(): with factor 2 and offset 16, a raw value of 10 gives (160
    // - 16) / 2 = 72. A factor of 0 counts as 1.
    int code = (x * kCodePerRaw - static_cast<int>(norm & kCode12)) / (factor == 0 ? 1 : factor);
    if (code >= static_cast<int>(limits & kCode12) && code <= static_cast<int>((limits >> 16) & kCode12)) {
        return;
    }
    uint32_t status = memory_.block(kMonStatusBlock);
    int count = static_cast<int>((status & kInterruptCounterMask) >> kInterruptCounterShift);
    if (count >= byteOf(memory_.block(kAreaBlock), 3)) {
        return; // the interrupt area is full
    }
    memory_.setBlock(kFirstMondatBlock + count,
                     x | (static_cast<uint32_t>(y) << 8) | (static_cast<uint32_t>(index & 0xFF) << 24));
    // count is below a one-byte area size, so count + 1 is at most 255 and fits its field.
    updateStatus(kInterruptCounterMask,
                 kInterruptFlagBit | (static_cast<uint32_t>(count + 1) << kInterruptCounterShift));
}

uint8_t SensorTag::rawSensor(double picofarad, bool x) const {
    uint32_t mode = memory_.block(kMonModeBlock);
    bool differential = (mode & (x ? 0x100u : 0x200u)) != 0;
    uint32_t norm = memory_.block(x ? kNormXBlock : kNormYBlock);
    uint32_t calibrations = memory_.block(kSensorCalibrationBlock);
    int calibration = static_cast<int>((x ? calibrations : calibrations >> 16) & kCode12);
    int factor = static_cast<int>((norm >> 16) & kCode12);
    // 1.6 pF are 1600 counts, halved to 800 without the differential bit; with factor 1 and no
    // calibration or offset the raw value is 800 / 16 = 50.
    double counts = picofarad / kPicofaradPerCount / (differential ? 1 : 2);
    double code = (counts + calibration) * (factor == 0 ? 1 : factor) + static_cast<double>(norm & kCode12);
    long raw = std::lround(code / kCodePerRaw);
    return static_cast<uint8_t>(std::clamp<long>(raw, 0, kMaxRaw));
}

void SensorTag::logRecord(int64_t sampleMs) {
    int interruptArea = byteOf(memory_.block(kAreaBlock), kInterruptAreaShift / 8);
    int recordBlock = kFirstMondatBlock + interruptArea;
    if (recordBlock >= TagMemory::kBlockCount) {
        return;
    }
    uint32_t record = 0;
    for (int sample = 0; sample < kSamplesPerRecord; ++sample) {
        record |= static_cast<uint32_t>(rawTemperature(temperature_.at(clockMs(sampleMs)))) << (8 * sample);
    }
    memory_.setBlock(recordBlock, record);
    updateStatus(kMonCounterMask | kLoggingActiveBit, 1);
}

void SensorTag::updateStatus(uint32_t clearMask, uint32_t setMask) {
    // Clearing comes before setting, so a counter can be replaced by passing its mask and new
    // value together.
    memory_.setBlock(kMonStatusBlock, (memory_.block(kMonStatusBlock) & ~clearMask) | setMask);
}

uint64_t SensorTag::uid() const {
    return (static_cast<uint64_t>(memory_.block(kUidHighBlock)) << 32) | memory_.block(kUidLowBlock);
}

uint8_t SensorTag::icMfgCode() const {
    return byteOf(memory_.block(kUidHighBlock), 2);
}

uint8_t SensorTag::afi() const {
    return byteOf(memory_.block(kMonModeBlock), 0);
}

uint8_t SensorTag::dsfid() const {
    return byteOf(memory_.block(kTypeBlock), 0);
}

uint32_t SensorTag::tagType() const {
    return memory_.block(kTypeBlock) >> 16;
}

uint8_t SensorTag::rawTemperature(double celsius) const {
    uint32_t calibration = 0;
    if (tagType() == kType80) {
        calibration = memory_.block(kCalibrationBlock80);
    } else if (tagType() == kType90) {
        calibration = memory_.block(kCalibrationBlock90);
    }
    int slopeRaw = byteOf(calibration, 1);
    double slope = slopeRaw == 0 ? 1.0 : slopeRaw / 100.0;
    double offset = byteOf(calibration, 0);
    // The slope is stored in hundredths: calibration 0x3214 means slope 0.5 and offset 20, so 25
    // degrees become 45 / 0.5 = 90. An unknown tag type has slope 1 and offset 0.
    long raw = std::lround((celsius + offset) / slope);
    return static_cast<uint8_t>(std::clamp<long>(raw, 0, kMaxRaw));
}

void SensorTag::setTagType(uint32_t type) {
    int target = type == kType90 ? kCalibrationBlock90 : kCalibrationBlock80;
    int other = type == kType90 ? kCalibrationBlock80 : kCalibrationBlock90;
    // A calibration already present for the new type is kept; only a zero block takes over the
    // other type's.
    if (memory_.block(target) == 0) {
        memory_.setBlock(target, memory_.block(other));
    }
    memory_.setBlock(kTypeBlock, (memory_.block(kTypeBlock) & 0xFFFF) | (type << 16));
}
