/*
 * Formats two words of the UID bank as text and picks, by tag type, the word whose low 16 bits
 * hold the raw temperature calibration.
 */
#include "UidBank.h"

#include <cstdio>

namespace {
constexpr int kUidHighBlock = 2;
constexpr int kUidLowBlock = 3;
constexpr int kCalibrationBlockType90 = 13;
constexpr int kCalibrationBlockType80 = 14;
} // namespace

std::string UidBank::UidText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(words[kUidHighBlock]),
                  static_cast<unsigned>(words[kUidLowBlock]));
    return text;
}

bool UidBank::LoadTempCalibration(int& slopeRaw, int& offsetRaw) const {
    int block;
    if (TagType() == kTagTypeUseBlock14) {
        block = kCalibrationBlockType80;
    } else if (TagType() == kTagTypeUseBlock13) {
        block = kCalibrationBlockType90;
    } else {
        return false;
    }
    // A word ending in 0x1234 gives slopeRaw 18 and offsetRaw 52, which TemperatureScale::FromRaw
    // turns into 0.18 * raw - 52.
    slopeRaw = static_cast<int>(TagLayout::Bits(words[block], 8, 15));
    offsetRaw = static_cast<int>(TagLayout::Bits(words[block], 0, 7));
    return true;
}
