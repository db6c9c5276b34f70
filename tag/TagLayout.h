#pragma once

#include <cstdint>

// Block layout of the KTR4820 sensor tag: 256 blocks of 4 bytes, handled as 32-bit words whose least
// significant byte is the block's byte 0.
namespace TagLayout {

constexpr int kBlockCount = 256;
constexpr int kLastBlock = kBlockCount - 1;

constexpr int kUidFirstBlock = 0;
constexpr int kUidBlocks = 16;
constexpr int kMonregFirstBlock = 16;
constexpr int kMonregBlocks = 12;
constexpr int kMondatFirstBlock = 28;
// MONDAT and USER images hold one word per block the bank can have at most.
constexpr int kImageCapacity = 255;

// monSize = monArea - kMonAreaBase (at least 1); userCount = kUserBankEnd - monArea.
constexpr int kMonAreaBase = 26;
constexpr int kUserBankEnd = 254;
// The USER bank starts two blocks behind monArea.
constexpr int kUserBankGap = 2;

// MONREG blocks written by the configuration.
constexpr int kBlockMonStatus = 16;
constexpr int kBlockMonMode = 17;
constexpr int kBlockTempLimits = 18;
constexpr int kBlockMonArea = 20;
constexpr int kBlockTimer = 21;

inline int MonSizeFor(int monArea) {
    return monArea - kMonAreaBase > 0 ? monArea - kMonAreaBase : 1;
}
inline int UserCountFor(int monArea) {
    return kUserBankEnd - monArea;
}
inline int UserFirstBlockFor(int monArea) {
    return monArea + kUserBankGap;
}

// Bits first..last (both included) of a block word.
inline uint32_t Bits(uint32_t word, int first, int last) {
    const int width = last - first + 1;
    const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
    return (word >> first) & mask;
}
inline bool Bit(uint32_t word, int bit) {
    return ((word >> bit) & 1u) != 0;
}

} // namespace TagLayout
