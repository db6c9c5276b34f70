#pragma once

#include "TagLayout.h"

#include <array>
#include <cstdint>

// Image of the USER bank (blocks monArea + 2 to 255); only its last block, startupDate, is used.
struct UserBank {
    std::array<uint32_t, TagLayout::kImageCapacity> words{};

    // The word of block 255 after a read of userCount blocks. With monArea 254 or 255 the read covers no
    // block, so there is no such word and the start of logging counts as 0.
    uint32_t StartupDate(int userCount) const {
        if (userCount < 1 || userCount > TagLayout::kImageCapacity) {
            return 0;
        }
        return words[userCount - 1];
    }
};
