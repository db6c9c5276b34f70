#pragma once

#include "TagMemory.h"
#include "TemperatureSource.h"

#include <cstdint>
#include <map>

enum class TagWriteResult { Written, Protected };
// A locked block refuses writes; a stuck one acknowledges them and keeps its word (a faulty cell).
enum class BlockLock { None, Locked, Stuck };

// The sensor tag: its memory, whether it lies in the reader's field, the batteryless measurement it runs
// while the field powers it, and the logging run it keeps on its own clock once STARTMON is written.
// Times are milliseconds since the simulator started; the tag's clock runs clockRate times as fast and
// jumps ahead on advanceClock.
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
    static constexpr int kLimitsBlock = 18;
    static constexpr int kAreaBlock = 20;
    static constexpr int kTimerBlock = 21;
    static constexpr int kXLimitsBlock = 22;
    static constexpr int kNormXBlock = 24;
    static constexpr int kNormYBlock = 25;
    static constexpr int kSensorCalibrationBlock = 27;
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
    // Logs the record of a measurement whose load time has passed by nowMs, and the samples of a logging
    // run that fell due on the tag's clock.
    void advance(int64_t nowMs);

    // A block write from the reader: the UID bank and locked blocks refuse it, a stuck block acknowledges
    // it and keeps its word. Setting STARTMON in block 16 starts a logging run, clearing it ends one.
    TagWriteResult write(int block, uint32_t word, int64_t nowMs);
    void setBlockLock(int block, BlockLock lock);

    // The tag's clock: simulated minutes per real minute (0 stops it between advances).
    void setClockRate(double rate) { clockRate_ = rate; }
    double clockRate() const { return clockRate_; }
    int64_t clockMs(int64_t nowMs) const;
    void advanceClock(int64_t minutes, int64_t nowMs);
    bool logging() const { return run_.active; }
    // What the X and Y sensors measure, in pF.
    void setSensors(double xPicofarad, double yPicofarad);
    // Ends a logging run without touching the memory, e.g. when a new image replaces it.
    void dropRun() { run_ = Run{}; }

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
    struct Run {
        bool active = false;
        int64_t startClockMs = 0;
        int64_t nextSample = 0; // index of the next sample on the interval grid
        int row = 0;            // row within the record being filled
        int records = 0;        // records begun
    };

    void logDueSamples(int64_t clockNowMs);
    // False when the memory is full and the run ended.
    bool logSample(int64_t index, int64_t clockMs);
    void logInterruptEvent(int64_t index, uint8_t x, uint8_t y);
    uint8_t rawSensor(double picofarad, bool x) const;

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
    double clockRate_ = 1.0;
    int64_t advancedMs_ = 0;
    double xPicofarad_ = 0.0;
    double yPicofarad_ = 0.0;
    Run run_;
    std::map<int, BlockLock> locks_;
};
