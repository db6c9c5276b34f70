/*
 * Translates between the tag's register words and a setup in user units, and carries a changed
 * setup to the tag. Read fetches the banks; Decode turns them into a setup that the caller may
 * edit; Apply validates the edited setup against the same banks, plans the block writes and checks
 * each by reading it back. Validate and Plan both decode the banks again to see what changes, so
 * the banks passed in must match what the tag holds. The functions in TagSetupCodec work on their
 * arguments alone and never talk to the reader.
 */
#include "TagSetup.h"

#include "CReader.h"
#include "MonitorReadout.h"
#include "MonitorResults.h"
#include "TagDate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {

using TagLayout::kBlockMonArea;
using TagLayout::kBlockMonMode;
using TagLayout::kBlockMonStatus;
using TagLayout::kBlockTempLimits;
using TagLayout::kBlockTimer;
using namespace TagSetupCodec;

// A limit typed as the report prints it may differ from the range end in its last binary digits.
constexpr double kRangeSlack = 1e-9;
// Sensor codes per picofarad: 0.5 pF spans 500 codes differential and 250 single ended.
constexpr double kSensorDivisorDifferential = 1000.0;
constexpr double kSensorDivisorSingleEnded = 500.0;
// MONDAT never runs past the tag's last block.
constexpr int kMondatBlocksOnTag = TagLayout::kBlockCount - TagLayout::kMondatFirstBlock;

// Block 16: what a new run clears (counters and the tag's status flags), and the setup's own bits.
constexpr uint32_t kOutbandBit = 1u << 9;
constexpr uint32_t kLoggingActiveBit = 1u << 14;
constexpr uint32_t kStartMonBit = 1u << 15;
// Bits 9, 12 and 15 and the top byte lie outside this mask and survive the start of a run.
constexpr uint32_t kNewRunClearedBits = 0x00FF6DFFu; // monCounter, interrupt/alarm/batt/overflow/active
                                                     // flags, interruptCounter
constexpr uint32_t kMonStatusOwnedBits = kOutbandBit | kStartMonBit;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf returns the length the full text would have had, so it is capped: a text of 600
// characters comes back as its first 511. A formatting error gives an empty string.
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return length < 0 ? std::string() : std::string(text, std::min<size_t>(length, sizeof text - 1));
}

// Replaces bits first to last and keeps the others. Bits of value that do not fit are dropped
// without notice: Put(0, 8, 11, 0x12) gives 0x200. The separate case for a width of 32 avoids a
// shift by the full word size, which C++ leaves undefined.
uint32_t Put(uint32_t word, int first, int last, uint32_t value) {
    const int width = last - first + 1;
    const uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u)) << first;
    return (word & ~mask) | ((value << first) & mask);
}

uint32_t PutFlag(uint32_t word, int bit, bool on) {
    return Put(word, bit, bit, on ? 1u : 0u);
}

// Runs the readout's own decoding on the banks, so a setup shows the same values as a readout. The
// read plan comes first because userCount is needed to place the start date word in the last USER
// element, and that has to be there before DecodeAll.
MonitorResults Decoded(const TagSetupBanks& banks) {
    MonitorResults r;
    r.uidBank = banks.uidBank;
    r.monregBank = banks.monregBank;
    r.DecodeReadPlan(true);
    if (banks.hasStartupDateBlock && r.userCount >= 1 && r.userCount <= TagLayout::kImageCapacity) {
        r.userBank.words[r.userCount - 1] = banks.startupDateWord;
    }
    r.DecodeAll();
    return r;
}

bool Within(double value, const TagSetupRange& range) {
    return value >= range.low - kRangeSlack && value <= range.high + kRangeSlack;
}

double SensorDivisor(bool differential) {
    return differential ? kSensorDivisorDifferential : kSensorDivisorSingleEnded;
}

int SensorCalibration(const MonregBank& reg, bool x) {
    return x ? reg.XCalibration() : reg.YCalibration();
}

std::string BlockList(const std::vector<TagSetupBlockWrite>& written) {
    if (written.empty()) {
        return "none";
    }
    std::string list;
    for (const TagSetupBlockWrite& write : written) {
        list += (list.empty() ? "" : ", ") + std::to_string(write.block);
    }
    return list;
}

} // namespace

// Limits are compared as exact doubles, so two setups can count as different although their limits
// round to the same codes on the tag.
bool TagSetup::operator==(const TagSetup& o) const {
    return startupDate == o.startupDate && startupTime == o.startupTime && monInterval == o.monInterval &&
           tempLimitHigh == o.tempLimitHigh && tempLimitLow == o.tempLimitLow && tempEnable == o.tempEnable &&
           xSensorEnable == o.xSensorEnable && ySensorEnable == o.ySensorEnable &&
           xDifferential == o.xDifferential && yDifferential == o.yDifferential &&
           outbandMode == o.outbandMode && interruptMode == o.interruptMode &&
           interruptArea == o.interruptArea && interruptTimer == o.interruptTimer &&
           interruptAverage == o.interruptAverage && averageExponent == o.averageExponent &&
           xLimitLow == o.xLimitLow && xLimitHigh == o.xLimitHigh && yLimitLow == o.yLimitLow &&
           yLimitHigh == o.yLimitHigh && startLogging == o.startLogging;
}

namespace TagSetupCodec {

TagSetup Decode(const TagSetupBanks& banks) {
    const MonitorResults r = Decoded(banks);
    TagSetup s;
    s.startupDate = r.startupDate;
    s.startupTime = r.startupTime;
    s.monInterval = r.monInterval;
    s.tempLimitHigh = r.tempLimitHigh;
    s.tempLimitLow = r.tempLimitLow;
    s.tempEnable = r.tempEnable;
    s.xSensorEnable = r.xSensorEnable;
    s.ySensorEnable = r.ySensorEnable;
    s.xDifferential = r.x.differential;
    s.yDifferential = r.y.differential;
    s.outbandMode = r.outbandMode;
    s.interruptMode = r.interruptMode;
    s.interruptArea = r.interruptArea;
    s.interruptTimer = r.interruptTimer;
    s.interruptAverage = r.interruptAverage;
    s.averageExponent = r.averageExponent;
    s.xLimitLow = r.xLimitLow;
    s.xLimitHigh = r.xLimitHigh;
    s.yLimitLow = r.yLimitLow;
    s.yLimitHigh = r.yLimitHigh;
    s.startLogging = r.startMon;
    return s;
}

double TemperatureOfRaw(const TagSetupBanks& banks, int raw) {
    return Decoded(banks).temperature.Celsius(raw);
}

// The ends are the temperatures of the lowest and highest raw code. Both depend on the scale
// decoded from this tag's banks, so the range differs between tags with different scales.
TagSetupRange TemperatureLimitRange(const TagSetupBanks& banks) {
    const TemperatureScale scale = Decoded(banks).temperature;
    return TagSetupRange{scale.Celsius(0), scale.Celsius(kMaxLimitRaw)};
}

int NearestTemperatureRaw(const TagSetupBanks& banks, double celsius) {
    const TemperatureScale scale = Decoded(banks).temperature;
    // Inverse of the scale, rounded to the nearest code: with a slope of 0.5 and an offset of 40,
    // 10 degrees give (10 + 40) / 0.5 = 100. The clamp moves anything beyond the range to its end,
    // so a caller who wants an error must check the range first.
    const long raw = std::lround((celsius + scale.offset) / scale.slope);
    return static_cast<int>(std::clamp<long>(raw, 0, kMaxLimitRaw));
}

// The calibration code stands for 0 pF, so the range usually starts below zero: calibration 100
// gives a low end of -0.1 pF differential and -0.2 pF single ended.
TagSetupRange SensorLimitRange(int calibration, bool differential) {
    const double divisor = SensorDivisor(differential);
    return TagSetupRange{(0 - calibration) / divisor, (kMaxSensorLimitCode - calibration) / divisor};
}

int NearestSensorCode(int calibration, bool differential, double picofarad) {
    // With calibration 100, 0.25 pF single ended gives 0.25 * 500 + 100 = 225.
    const long code = std::lround(picofarad * SensorDivisor(differential) + calibration);
    return static_cast<int>(std::clamp<long>(code, 0, kMaxSensorLimitCode));
}

int MaxInterruptArea(const TagSetupBanks& banks) {
    const int monSize = TagLayout::MonSizeFor(banks.monregBank.MonArea());
    // One block is always left for records. A monitor area of 250 gives 224 blocks and a maximum
    // of 223; at 255 the bank would have 229 blocks, the tag's end cuts it to 228, and the maximum
    // is 227.
    return std::min(monSize, kMondatBlocksOnTag) - 1;
}

// Returns the text of the first problem found, or an empty string when the setup can be written.
// Rules that concern a change compare with the setup decoded from the banks.
std::string Validate(const TagSetupBanks& banks, const TagSetup& s) {
    const TagSetup now = Decode(banks);
    // An unchanged date passes even without a USER bank, so the other settings of such a tag can
    // still be edited.
    if (s.startupDate != now.startupDate && !banks.hasStartupDateBlock) {
        return Format("the start date needs a USER bank, and this tag's monitor area %d leaves none",
                      banks.monregBank.MonArea());
    }
    const struct {
        const char* name;
        int value;
        int high;
        const char* unit;
    } integers[] = {
        {"delay", s.startupTime, kMaxStartupTime, " minutes"},
        {"interval", s.monInterval, kMaxInterval, " minutes"},
        {"averaging exponent", s.averageExponent, kMaxAverageExponent, ""},
        {"interrupt area", s.interruptArea, MaxInterruptArea(banks), " blocks (the rest holds the records)"},
        {"interrupt timer", s.interruptTimer, kMaxInterruptTimer, ""},
        {"interrupt averaging", s.interruptAverage, kMaxInterruptAverage, ""},
    };
    // Plan packs these with Put, which would cut off excess bits silently: an interrupt averaging
    // of 5 would land in its two bits as 1.
    for (const auto& setting : integers) {
        if (setting.value < 0 || setting.value > setting.high) {
            return Format("%s %d is outside the allowed range 0 to %d%s", setting.name, setting.value,
                          setting.high, setting.unit);
        }
    }
    const TagSetupRange temperature = TemperatureLimitRange(banks);
    const struct {
        const char* name;
        double value;
    } limits[] = {{"high temperature limit", s.tempLimitHigh}, {"low temperature limit", s.tempLimitLow}};
    for (const auto& limit : limits) {
        // Values that are not finite have to stop here, because lround further down gives no
        // defined result for them.
        if (!std::isfinite(limit.value) || !Within(limit.value, temperature)) {
            // The literal is split before the C because a hex escape takes in every hex digit that
            // follows, and C is one.
            return Format("%s %.2f \xC2\xB0"
                          "C is outside what this tag can hold: %.2f to %.2f \xC2\xB0"
                          "C",
                          limit.name, limit.value, temperature.low, temperature.high);
        }
    }
    // Compares the codes, not the degrees, so a high limit slightly below the low one passes when
    // both round to the same code.
    if (NearestTemperatureRaw(banks, s.tempLimitHigh) < NearestTemperatureRaw(banks, s.tempLimitLow)) {
        return Format("the high temperature limit %.2f \xC2\xB0"
                      "C is below the low one %.2f \xC2\xB0"
                      "C",
                      s.tempLimitHigh, s.tempLimitLow);
    }
    const MonregBank& reg = banks.monregBank;
    const struct {
        const char* name;
        double low;
        double high;
        int calibration;
        bool differential;
    } sensors[] = {
        {"X", s.xLimitLow, s.xLimitHigh, SensorCalibration(reg, true), s.xDifferential},
        {"Y", s.yLimitLow, s.yLimitHigh, SensorCalibration(reg, false), s.yDifferential},
    };
    for (const auto& sensor : sensors) {
        // The range follows the mode in the new setup, so changing the mode alone can make an old
        // limit invalid. With calibration 0, 5 pF is code 2500 single ended, but 5000
        // differential, which is more than 12 bits hold.
        const TagSetupRange range = SensorLimitRange(sensor.calibration, sensor.differential);
        for (double value : {sensor.low, sensor.high}) {
            if (!std::isfinite(value) || !Within(value, range)) {
                return Format("%s sensor limit %.3f pF is outside what this tag can hold %s: %.3f to %.3f pF",
                              sensor.name, value, sensor.differential ? "differential" : "single ended",
                              range.low, range.high);
            }
        }
        if (sensor.high < sensor.low) {
            return Format("the high %s sensor limit %.3f pF is below the low one %.3f pF", sensor.name,
                          sensor.high, sensor.low);
        }
    }
    // Applies only when this setup starts a run; a tag already logging can be edited without
    // meeting these conditions.
    if (s.startLogging && !now.startLogging) {
        if (s.monInterval < 1) {
            return Format("logging needs an interval of 1 to %d minutes", kMaxInterval);
        }
        if (!s.tempEnable && !s.xSensorEnable) {
            return "logging needs the temperature or the X sensor to log";
        }
    }
    return {};
}

// Starts each register word from the one read and replaces only the setup's fields, so other bits
// go back as they were. The order of the result is the order of writing. It does no range checks
// of its own and relies on Validate having passed.
std::vector<TagSetupBlockWrite> Plan(const TagSetupBanks& banks, const TagSetup& s) {
    const MonregBank& reg = banks.monregBank;
    const TagSetup now = Decode(banks);
    std::vector<TagSetupBlockWrite> writes;
    // Leaves out blocks whose word would not change, which saves exchanges and keeps them out of
    // the written list.
    auto add = [&writes](int block, uint32_t before, uint32_t after) {
        if (after != before) {
            writes.push_back(TagSetupBlockWrite{block, before, after});
        }
    };

    uint32_t mode = reg.Block(kBlockMonMode);
    mode = PutFlag(mode, 0, s.tempEnable);
    mode = PutFlag(mode, 1, s.xSensorEnable);
    mode = PutFlag(mode, 2, s.ySensorEnable);
    mode = PutFlag(mode, 3, s.interruptMode);
    mode = Put(mode, 4, 5, static_cast<uint32_t>(s.interruptAverage));
    mode = PutFlag(mode, 8, s.xDifferential);
    mode = PutFlag(mode, 9, s.yDifferential);
    mode = Put(mode, 16, 23, static_cast<uint32_t>(s.interruptTimer));
    add(kBlockMonMode, reg.Block(kBlockMonMode), mode);

    uint32_t limits = reg.Block(kBlockTempLimits);
    limits = Put(limits, 16, 23, static_cast<uint32_t>(NearestTemperatureRaw(banks, s.tempLimitLow)));
    limits = Put(limits, 24, 31, static_cast<uint32_t>(NearestTemperatureRaw(banks, s.tempLimitHigh)));
    add(kBlockTempLimits, reg.Block(kBlockTempLimits), limits);

    // Bits 0 to 7, the monitor area, stay as read: the bank sizes and the interrupt area's maximum
    // were derived from them.
    uint32_t area = reg.Block(kBlockMonArea);
    area = Put(area, 8, 11, static_cast<uint32_t>(s.averageExponent));
    area = Put(area, 24, 31, static_cast<uint32_t>(s.interruptArea));
    add(kBlockMonArea, reg.Block(kBlockMonArea), area);

    uint32_t timer = reg.Block(kBlockTimer);
    // An interval of 5 and a delay of 60 minutes give 0x003C0005 when bits 8 to 15 are zero.
    timer = Put(timer, 0, 7, static_cast<uint32_t>(s.monInterval));
    timer = Put(timer, 16, 31, static_cast<uint32_t>(s.startupTime));
    add(kBlockTimer, reg.Block(kBlockTimer), timer);

    const struct {
        int block;
        double low;
        double high;
        int calibration;
        bool differential;
    } sensors[] = {
        {kBlockXLimits, s.xLimitLow, s.xLimitHigh, reg.XCalibration(), s.xDifferential},
        {kBlockYLimits, s.yLimitLow, s.yLimitHigh, reg.YCalibration(), s.yDifferential},
    };
    for (const auto& sensor : sensors) {
        uint32_t word = reg.Block(sensor.block);
        word = Put(
            word, 0, 11,
            static_cast<uint32_t>(NearestSensorCode(sensor.calibration, sensor.differential, sensor.low)));
        word = Put(
            word, 16, 27,
            static_cast<uint32_t>(NearestSensorCode(sensor.calibration, sensor.differential, sensor.high)));
        add(sensor.block, reg.Block(sensor.block), word);
    }

    // Validate has refused a changed date on a tag without a USER bank, so the block exists when
    // this is reached.
    if (s.startupDate != now.startupDate) {
        add(kStartDateBlock, banks.startupDateWord, s.startupDate);
    }

    // Last, so a run starts only with everything else in place.
    uint32_t status = reg.Block(kBlockMonStatus);
    status = PutFlag(status, 9, s.outbandMode);
    // Counters and flags are cleared only on the change from stopped to started; a run in progress
    // keeps them. For example, 0x00020205 becomes 0x00008200: the outband bit stays, both counters
    // go to 0 and the start bit is set.
    if (s.startLogging && !now.startLogging) {
        status = (status & ~kNewRunClearedBits) | kStartMonBit;
    } else if (!s.startLogging && now.startLogging) {
        // Stopping clears the start and active bits but leaves the counters, so the block still
        // tells how far the run got.
        status &= ~(kStartMonBit | kLoggingActiveBit);
    }
    add(kBlockMonStatus, reg.Block(kBlockMonStatus), status);
    return writes;
}

// "now", or an ISO 8601 date "YYYY-MM-DD", date and time "YYYY-MM-DDTHH:MM[:SS]" (a blank for the T
// works too), local time unless followed by "Z" or "+HH:MM"/"-HH:MM". Seconds since 1970 (may be
// negative); false on anything else.
bool ParseStartText(const std::string& text, std::time_t now, int64_t& seconds) {
    if (text == "now") {
        seconds = static_cast<int64_t>(now);
        return true;
    }
    const std::optional<int64_t> parsed = TagDate::ParseIso(text);
    if (!parsed) {
        // seconds keeps its earlier value when the text is refused.
        return false;
    }
    seconds = *parsed;
    return true;
}

std::string StartText(uint32_t minutes) {
    // The cast comes before the multiplication, so with a 64-bit time_t late dates do not wrap as
    // they do in MinutesToSeconds.
    return TagDate::FormatLocal(static_cast<std::time_t>(minutes) * 60, "%Y-%m-%d %H:%M");
}

// Block 16 also holds counters and flags that the tag itself may change between the write and the
// read back, so only the setup's two bits are compared there. The other blocks must match in full.
uint32_t ReadBackMask(int block) {
    return block == kBlockMonStatus ? kMonStatusOwnedBits : 0xFFFFFFFFu;
}

} // namespace TagSetupCodec

TagSetupOperation::TagSetupOperation(CReader& reader) : m_reader(reader) {}

// Starts from empty banks, so after an error they hold nothing from an earlier tag. The field is
// switched on and given its power-up time before the first exchange, and it is still on when this
// returns.
bool TagSetupOperation::Read(TagSetupBanks& banks, std::string& error) {
    banks = TagSetupBanks{};
    m_reader.RfOn();
    m_reader.Clock().Sleep(std::chrono::milliseconds(MonitorReadout::kPowerUpMs));
    if (m_reader.ReadBlocks(banks.uidBank.words.data(), TagLayout::kUidFirstBlock, TagLayout::kUidBlocks) !=
        0) {
        error = "Reading UID Bank - Error";
        return false;
    }
    if (m_reader.ReadBlocks(banks.monregBank.words.data(), TagLayout::kMonregFirstBlock,
                            TagLayout::kMonregBlocks) != 0) {
        error = "Reading MONREG Bank - Error";
        return false;
    }
    // Needs the MONREG bank just read: a monitor area of 253 leaves one USER block, 254 leaves
    // none.
    banks.hasStartupDateBlock = TagLayout::UserCountFor(banks.monregBank.MonArea()) >= 1;
    if (banks.hasStartupDateBlock && m_reader.ReadBlocks(&banks.startupDateWord, kStartDateBlock, 1) != 0) {
        error = Format("Reading block %d (start date) - Error", kStartDateBlock);
        return false;
    }
    return true;
}

// On false, m_refused tells a setup turned down before any write from an exchange that failed
// midway. There is no rollback, so written lists the blocks that did change. The banks are not
// updated either; read them again before applying another setup.
bool TagSetupOperation::Apply(const TagSetupBanks& banks, const TagSetup& setup,
                              std::vector<TagSetupBlockWrite>& written, std::string& error) {
    written.clear();
    m_refused = false;
    m_failedBlock = -1;
    error = Validate(banks, setup);
    if (!error.empty()) {
        m_refused = true;
        return false;
    }
    for (const TagSetupBlockWrite& write : Plan(banks, setup)) {
        // Set before the write, so a failed write, read back or comparison all leave the number of
        // the block concerned.
        m_failedBlock = write.block;
        if (m_reader.WriteBlock(write.block, write.after) != 0) {
            error = Format("Writing block %d failed; blocks already written: %s", write.block,
                           BlockList(written).c_str());
            return false;
        }
        uint32_t readBack = 0;
        if (m_reader.ReadBlocks(&readBack, write.block, 1) != 0) {
            error = Format("Reading back block %d failed; blocks already written: %s", write.block,
                           BlockList(written).c_str());
            return false;
        }
        const uint32_t mask = ReadBackMask(write.block);
        if ((readBack & mask) != (write.after & mask)) {
            error = Format("Block %d read back as %08X instead of %08X; blocks already written: %s",
                           write.block, static_cast<unsigned>(readBack), static_cast<unsigned>(write.after),
                           BlockList(written).c_str());
            return false;
        }
        // Added only once the read back agrees. A block that fails the comparison is therefore
        // missing from the list, although its content may have changed.
        written.push_back(write);
    }
    m_failedBlock = -1;
    return true;
}
