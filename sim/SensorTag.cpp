#include "SensorTag.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr uint32_t kMonCounterMask = 0x000000FF;
constexpr uint32_t kBattErrorBit = 1u << 11;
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
        logRecord(startMs_ + minLoadMs_);
        measurement_ = Measurement::Logged;
    }
}

void SensorTag::logRecord(int64_t sampleMs) {
    int interruptArea = byteOf(memory_.block(kAreaBlock), kInterruptAreaShift / 8);
    int recordBlock = kFirstMondatBlock + interruptArea;
    if (recordBlock >= TagMemory::kBlockCount) {
        return;
    }
    uint32_t record = 0;
    for (int sample = 0; sample < kSamplesPerRecord; ++sample) {
        record |= static_cast<uint32_t>(rawTemperature(temperature_.at(sampleMs))) << (8 * sample);
    }
    memory_.setBlock(recordBlock, record);
    updateStatus(kMonCounterMask | kLoggingActiveBit, 1);
}

void SensorTag::updateStatus(uint32_t clearMask, uint32_t setMask) {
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
    long raw = std::lround((celsius + offset) / slope);
    return static_cast<uint8_t>(std::clamp<long>(raw, 0, kMaxRaw));
}

void SensorTag::setTagType(uint32_t type) {
    int target = type == kType90 ? kCalibrationBlock90 : kCalibrationBlock80;
    int other = type == kType90 ? kCalibrationBlock80 : kCalibrationBlock90;
    if (memory_.block(target) == 0) {
        memory_.setBlock(target, memory_.block(other));
    }
    memory_.setBlock(kTypeBlock, (memory_.block(kTypeBlock) & 0xFFFF) | (type << 16));
}
