#pragma once

#include "TagLayout.h"

#include <array>
#include <cstdint>
#include <string>

// Image of the UID bank (blocks 0 to 15).
struct UidBank {
    static constexpr int kTagTypeUseBlock14 = 0x80;
    static constexpr int kTagTypeUseBlock13 = 0x90;

    std::array<uint32_t, TagLayout::kUidBlocks> words{};

    int TagRevision() const { return static_cast<int>(TagLayout::Bits(words[0], 0, 15)); }
    int TagVersion() const { return static_cast<int>(TagLayout::Bits(words[0], 16, 23)); }
    int TagType() const { return static_cast<int>(TagLayout::Bits(words[1], 16, 31)); }
    int IcMfgCode() const { return static_cast<int>(TagLayout::Bits(words[2], 16, 23)); }
    // "%08X%08X" of blocks 2 and 3.
    std::string UidText() const;
    // Loads the raw calibration of tag types 0x80 and 0x90; returns false (and leaves both untouched)
    // for any other type.
    bool LoadTempCalibration(int& slopeRaw, int& offsetRaw) const;
};
