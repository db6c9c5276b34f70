#pragma once

#include "TagLayout.h"

#include <array>
#include <cstdint>

// Image of the monitor data bank MONDAT; element i is block 28 + i. Every sample is one byte.
struct MondatBank {
    std::array<uint32_t, TagLayout::kImageCapacity> words{};

    static bool HasElement(int element) { return element >= 0 && element < TagLayout::kImageCapacity; }
    // Byte 0 to 3 of an element; the caller checks HasElement first.
    int Byte(int element, int byte) const {
        return static_cast<int>(TagLayout::Bits(words[element], 8 * byte, 8 * byte + 7));
    }
};
