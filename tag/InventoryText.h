#pragma once

#include <string>

// The inventory page's view of an inventory result: ten hex pairs separated by blanks, pair 1 the AFI,
// pair 2 the DSFID, pairs 3 to 10 the UID bytes, most significant first.
struct InventoryText {
    std::string afi;
    std::string dsfid;
    std::string uid; // eight pairs, each followed by one blank

    // Reads the fixed character positions; a position past the end of a short text contributes nothing.
    static InventoryText Parse(const std::string& text);
};
