/*
 * Keeps twelve raw register words and decodes a field from them on each accessor call, so nothing
 * is cached and a change to words shows in the next call. The accessors go through Field or Flag,
 * which fetch the word by its block number on the tag and leave the bit work to TagLayout. Results
 * are raw codes and flags; scaling to physical units is left to the caller.
 */
#pragma once

#include "TagLayout.h"

#include <array>
#include <cstdint>

// Image of the monitor register bank MONREG (blocks 16 to 27); element 0 is block 16.
struct MonregBank {
    std::array<uint32_t, TagLayout::kMonregBlocks> words{};

    // Takes the block number on the tag, not an index: Block(20) returns words[4]. The block must
    // lie in 16 to 27, because the array access does not check its index.
    uint32_t Block(int block) const { return words[block - TagLayout::kMonregFirstBlock]; }

    // monStatus, block 16
    int MonCounter() const { return Field(16, 0, 7); }
    bool InterruptFlag() const { return Flag(16, 8); }
    bool OutbandMode() const { return Flag(16, 9); }
    bool AlarmFlag() const { return Flag(16, 10); }
    bool BattError() const { return Flag(16, 11); }
    bool MemoryOverflow() const { return Flag(16, 13); }
    bool LoggingActive() const { return Flag(16, 14); }
    bool StartMon() const { return Flag(16, 15); }
    int InterruptCounter() const { return Field(16, 16, 23); }

    // monMode, block 17
    bool TempEnable() const { return Flag(17, 0); }
    bool XSensorEnable() const { return Flag(17, 1); }
    bool YSensorEnable() const { return Flag(17, 2); }
    bool InterruptMode() const { return Flag(17, 3); }
    int InterruptAverage() const { return Field(17, 4, 5); }
    // Shares bits 0 to 5 with the four enable and mode flags and the averaging field. A word
    // ending in 0x13 reads as 19 here, and also as temperature on, X sensor on and averaging 1.
    int AfiByte() const { return Field(17, 0, 7); }
    bool XDifferential() const { return Flag(17, 8); }
    bool YDifferential() const { return Flag(17, 9); }
    int InterruptTimer() const { return Field(17, 16, 23); }

    // tempLimits, block 18
    int TempLimitLowRaw() const { return Field(18, 16, 23); }
    // The high limit is the top byte: 0xC8320000 gives 200 here and 50 for the low limit.
    int TempLimitHighRaw() const { return Field(18, 24, 31); }

    // block 20
    int MonArea() const { return Field(20, 0, 7); }
    int AverageExponent() const { return Field(20, 8, 11); }
    int AlarmMonCounter() const { return Field(20, 16, 23); }
    int InterruptArea() const { return Field(20, 24, 31); }

    // block 21
    int MonInterval() const { return Field(21, 0, 7); }
    int StartupTime() const { return Field(21, 16, 31); }

    // blocks 22 to 25: sensor limits and normalisation (12-bit codes)
    int XLimitLowRaw() const { return Field(22, 0, 11); }
    int XLimitHighRaw() const { return Field(22, 16, 27); }
    int YLimitLowRaw() const { return Field(23, 0, 11); }
    int YLimitHighRaw() const { return Field(23, 16, 27); }
    int XNormOffset() const { return Field(24, 0, 11); }
    int XNormFactor() const { return Field(24, 16, 27); }
    int YNormOffset() const { return Field(25, 0, 11); }
    int YNormFactor() const { return Field(25, 16, 27); }

    // capAdjust, block 26: four 6-bit steps, each with an enable bit above it
    int XAdjustNegative() const { return Field(26, 0, 5); }
    // The step is returned whether or not this bit is set, so a caller has to check both.
    bool XAdjustNegativeEnabled() const { return Flag(26, 6); }
    int XAdjustPositive() const { return Field(26, 8, 13); }
    bool XAdjustPositiveEnabled() const { return Flag(26, 14); }
    int YAdjustNegative() const { return Field(26, 16, 21); }
    bool YAdjustNegativeEnabled() const { return Flag(26, 22); }
    int YAdjustPositive() const { return Field(26, 24, 29); }
    bool YAdjustPositiveEnabled() const { return Flag(26, 30); }

    // block 27
    int XCalibration() const { return Field(27, 0, 11); }
    int YCalibration() const { return Field(27, 16, 27); }

private:
    // The widest field read here has 16 bits, so the cast to int cannot turn a value negative.
    int Field(int block, int first, int last) const {
        return static_cast<int>(TagLayout::Bits(Block(block), first, last));
    }
    bool Flag(int block, int bit) const { return TagLayout::Bit(Block(block), bit); }
};
