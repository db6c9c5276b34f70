#pragma once

#include "TagMemory.h"
#include "TemperatureSource.h"

#include <cstdint>

// The batteryless sensor tag: its memory, whether it lies in the reader's field, and the measurement
// it runs while the field powers it. Times are milliseconds since the simulator started.
class SensorTag {
public:
    static constexpr int kTypeBlock = 1;
    static constexpr int kUidHighBlock = 2;
    static constexpr int kUidLowBlock = 3;
    static constexpr int kCalibrationBlock90 = 13;
    static constexpr int kCalibrationBlock80 = 14;
    static constexpr int kLastUidBlock = 15;
    static constexpr int kMonStatusBlock = 16;
    static constexpr int kMonModeBlock = 17;
    static constexpr int kAreaBlock = 20;
    static constexpr int kFirstMondatBlock = 28;
    static constexpr uint32_t kType80 = 0x80;
    static constexpr uint32_t kType90 = 0x90;

    SensorTag(const TagMemory& memory, TemperatureSource& temperature, int minLoadMs);

    TagMemory& memory() { return memory_; }
    const TagMemory& memory() const { return memory_; }

    bool present() const { return present_; }
    void setPresent(bool present, int64_t nowMs);
    void setField(bool on, int64_t nowMs);
    bool powered() const { return present_ && fieldOn_; }

    // The two custom-command actions; the caller has checked that the tag is powered.
    void startMeasurement(int64_t nowMs);
    void stopMeasurement(int64_t nowMs);
    // Logs the record of a measurement whose load time has passed by nowMs.
    void advance(int64_t nowMs);

    uint64_t uid() const;
    uint8_t icMfgCode() const;
    uint8_t afi() const;
    uint8_t dsfid() const;
    uint32_t tagType() const;
    // The raw 8-bit sample the tag's calibration gives for a temperature.
    uint8_t rawTemperature(double celsius) const;
    // Makes the tag a type 0x80 or 0x90 chip, moving its calibration to the block that type uses.
    void setTagType(uint32_t type);

private:
    enum class Measurement { Idle, Charging, Logged, Failed };

    void losePower(int64_t nowMs);
    void logRecord(int64_t sampleMs);
    void updateStatus(uint32_t clearMask, uint32_t setMask);

    TagMemory memory_;
    TemperatureSource& temperature_;
    int minLoadMs_;
    bool present_ = true;
    bool fieldOn_ = false;
    Measurement measurement_ = Measurement::Idle;
    int64_t startMs_ = 0;
};
