#pragma once

#include "MonregBank.h"
#include "UidBank.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CReader;

// The blocks a setup is read from and written to, as read from the tag: the UID bank (for the
// temperature calibration), MONREG, and the start date in block 255 (the USER bank's last word).
struct TagSetupBanks {
    UidBank uidBank;
    MonregBank monregBank;
    uint32_t startupDateWord = 0;
    bool hasStartupDateBlock = false; // false when monArea leaves no USER bank: the readout shows 0 then
};

// What a data logger is set up with before a run. Limits are in the units the report shows them in; a
// temperature limit is held as the nearest raw value of the tag's calibration, so a value read back is
// the °C that raw value gives.
struct TagSetup {
    uint32_t startupDate = 0; // minutes since 1970-01-01 00:00 UTC
    int startupTime = 0;      // minutes from the start date to the first sample
    int monInterval = 0;      // minutes between samples
    double tempLimitHigh = 0.0;
    double tempLimitLow = 0.0;
    bool tempEnable = false;
    bool xSensorEnable = false;
    bool ySensorEnable = false;
    bool xDifferential = false;
    bool yDifferential = false;
    bool outbandMode = false; // log only the samples outside the limits, each with its time index
    bool interruptMode = false;
    int interruptArea = 0;
    int interruptTimer = 0;
    int interruptAverage = 0;
    int averageExponent = 0;
    double xLimitLow = 0.0;
    double xLimitHigh = 0.0;
    double yLimitLow = 0.0;
    double yLimitHigh = 0.0;
    bool startLogging = false; // STARTMON: setting it begins a new run

    bool operator==(const TagSetup& other) const;
    bool operator!=(const TagSetup& other) const { return !(*this == other); }
};

// One block a setup writes: its word as read and as it is to be.
struct TagSetupBlockWrite {
    int block = 0;
    uint32_t before = 0;
    uint32_t after = 0;
};

// A closed range of values a setting can hold on this tag, in the setting's unit.
struct TagSetupRange {
    double low = 0.0;
    double high = 0.0;
};

namespace TagSetupCodec {

constexpr int kStartDateBlock = TagLayout::kLastBlock;
constexpr int kBlockXLimits = 22;
constexpr int kBlockYLimits = 23;
constexpr int kMaxInterval = 255;
constexpr int kMaxStartupTime = 0xFFFF;
constexpr int kMaxAverageExponent = 15;
constexpr int kMaxInterruptTimer = 255;
constexpr int kMaxInterruptAverage = 3;
constexpr int kMaxLimitRaw = 255;
constexpr int kMaxSensorLimitCode = 0xFFF;
constexpr uint32_t kMaxStartupDate = 0xFFFFFFFFu;

// The setup the tag holds, decoded as the readout decodes it for the report.
TagSetup Decode(const TagSetupBanks& banks);

// The temperature limits this tag's calibration can hold, and the raw value nearest to a temperature.
TagSetupRange TemperatureLimitRange(const TagSetupBanks& banks);
int NearestTemperatureRaw(const TagSetupBanks& banks, double celsius);
double TemperatureOfRaw(const TagSetupBanks& banks, int raw);
// The same for a sensor limit in pF (12-bit code) in the given mode.
TagSetupRange SensorLimitRange(int calibration, bool differential);
int NearestSensorCode(int calibration, bool differential, double picofarad);
// The largest interrupt area that leaves room for one record.
int MaxInterruptArea(const TagSetupBanks& banks);

// A start date as typed: "now", or ISO 8601 "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS]" (a blank for the T works
// too), local time unless followed by "Z" or "+HH:MM"/"-HH:MM". Seconds since 1970 (may be negative, the
// caller checks the range); false when the text is no such date.
bool ParseStartText(const std::string& text, std::time_t now, int64_t& seconds);
// A tag date as the setup shows it: local "YYYY-MM-DD HH:MM", which ParseStartText reads back.
std::string StartText(uint32_t minutes);

// Empty when the tag can hold the setup; otherwise why not, with the allowed range.
std::string Validate(const TagSetupBanks& banks, const TagSetup& setup);

// The block words the setup gives, every bit the setup does not own kept as read; only the blocks that
// change, in the order they are to be written (the start of logging last).
std::vector<TagSetupBlockWrite> Plan(const TagSetupBanks& banks, const TagSetup& setup);

// The bits of a block's word that a read-back must find as written (the counters and status flags of
// block 16 are the tag's own and may move at once).
uint32_t ReadBackMask(int block);

} // namespace TagSetupCodec

// Reads the setup from the tag and writes a new one, block by block, each block read back and compared.
class TagSetupOperation {
public:
    explicit TagSetupOperation(CReader& reader);

    // False with error set when a bank could not be read.
    bool Read(TagSetupBanks& banks, std::string& error);

    // Refuses a setup the tag cannot hold before anything is written. Otherwise writes the planned blocks;
    // a failed write or a read-back that differs stops there, and the error names the block and the blocks
    // already written. written lists the blocks written and read back as they should be.
    bool Apply(const TagSetupBanks& banks, const TagSetup& setup, std::vector<TagSetupBlockWrite>& written,
               std::string& error);

    // True when the last Apply failed on the validation, before writing anything.
    bool Refused() const { return m_refused; }
    // The block the last Apply failed on; -1 when it failed on none.
    int FailedBlock() const { return m_failedBlock; }

private:
    CReader& m_reader;
    bool m_refused = false;
    int m_failedBlock = -1;
};
