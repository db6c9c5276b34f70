#pragma once

#include "InventoryText.h"

#include <string>

// What an inventory found: the reader's answer text (AFI, DSFID and UID pairs) and its fields.
struct InventoryResult {
    bool found = false;
    bool readerLost = false; // nothing found because the reader is gone: no word about a tag
    std::string text;
    InventoryText fields;
};

// The inventory page as its operations see it. Texts are in the program's 8-bit code page; the calls
// come on the thread that runs the operation.
class InventoryPageView {
public:
    virtual ~InventoryPageView() = default;
    // Empty fields, the search picture, the gauge at 0 of 2.
    virtual void ClearInventory() = 0;
    // A progress or result text in the UID field.
    virtual void ShowUidText(const std::string& text) = 0;
    virtual void SetInventoryGauge(int position) = 0;
    // The fields and picture of a tag found, "Not Found" with the failure picture, or the reader lost.
    virtual void ShowInventory(const InventoryResult& result) = 0;
};
