/*
 * Runs one inventory or a reader reset and reports each stage to the page view. An inventory
 * clears the page, shows the search, asks the reader, and passes one result both to the view and
 * back to the caller. The calls are synchronous, so the gauge reaches its end only when the work
 * is over.
 */
#include "InventoryOperation.h"

#include "CReader.h"

namespace {
constexpr int kGaugeBusy = 1;
constexpr int kGaugeDone = 2;
} // namespace

InventoryOperation::InventoryOperation(CReader& reader, InventoryPageView& view)
    : m_reader(reader), m_view(view) {}

void InventoryOperation::SwitchFieldOn() {
    m_reader.RfOn();
}

InventoryResult InventoryOperation::Run(bool continuous) {
    m_view.ClearInventory();
    // Set before the Inventory call, which it is meant to govern.
    m_reader.SetContinuousInventory(continuous);
    m_view.ShowUidText("Searching...");
    m_view.SetInventoryGauge(kGaugeBusy);

    InventoryResult result;
    std::string answer;
    result.found = m_reader.Inventory(answer) == 0;
    if (result.found) {
        result.text = answer;
        result.fields = InventoryText::Parse(result.text);
    } else {
        // Asked only after a failed inventory, so the view can tell an empty field from a lost
        // reader.
        result.readerLost = m_reader.IsLinkLost();
    }
    m_view.ShowInventory(result);
    m_view.SetInventoryGauge(kGaugeDone);
    return result;
}

void InventoryOperation::ResetReader() {
    m_view.ClearInventory();
    m_view.ShowUidText("Reader Reset...");
    if (m_reader.GetLinkState() == CReader::kLinkStateReady)
        m_reader.ResetReader();
    m_view.SetInventoryGauge(kGaugeBusy);
    m_reader.Clock().Sleep(std::chrono::milliseconds(kReaderDefaultWaitMs));
    m_view.ShowUidText("Reader set to default status");
    m_view.SetInventoryGauge(kGaugeDone);
}
