/*
 * Cuts an inventory answer into AFI, DSFID and UID by position alone, without checking that the
 * characters are hex digits.
 */
#include "InventoryText.h"

namespace {
constexpr size_t kPairStride = 3; // two digits and a blank
constexpr size_t kAfiPair = 0;
constexpr size_t kDsfidPair = 1;
constexpr size_t kFirstUidPair = 2;
constexpr size_t kPairCount = 10;

std::string PairAt(const std::string& text, size_t pair) {
    // Pair 2 starts at character 6. A text that ends inside a pair yields a single character.
    const size_t position = pair * kPairStride;
    if (position >= text.size()) {
        return {};
    }
    return text.substr(position, 2);
}
} // namespace

InventoryText InventoryText::Parse(const std::string& text) {
    InventoryText result;
    result.afi = PairAt(text, kAfiPair);
    result.dsfid = PairAt(text, kDsfidPair);
    for (size_t pair = kFirstUidPair; pair < kPairCount; ++pair) {
        const std::string digits = PairAt(text, pair);
        // The text has ended, so later pairs would be empty too.
        if (digits.empty()) {
            break;
        }
        result.uid += digits + " ";
    }
    return result;
}
