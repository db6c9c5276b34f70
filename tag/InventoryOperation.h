#pragma once

#include "InventoryPageView.h"

class CReader;

// The inventory page's reader work: switching the field on before a first inventory, one inventory (once
// or as one tick of a continuous inventory, whose timer belongs to the caller) and "Reader Default".
class InventoryOperation {
public:
    static constexpr int kGaugeRange = 2;
    static constexpr int kReaderDefaultWaitMs = 500;

    InventoryOperation(CReader& reader, InventoryPageView& view);

    void SwitchFieldOn();
    // continuous: a tick of a continuous inventory, which tries fewer times while the field is empty.
    InventoryResult Run(bool continuous);
    // Resets the reader to its default configuration when the link is up; the texts come either way.
    void ResetReader();

private:
    CReader& m_reader;
    InventoryPageView& m_view;
};
