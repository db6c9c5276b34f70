// Inventory page of the main window: one inventory or a chain of them, and the reader reset.

#include "CMainFrame.h"
#include "CReader.h"
#include "InventoryText.h"
#include "Pictures.h"
#include "TagPageText.h"
#include "TextConv.h"

using namespace TagPageText;

namespace {
constexpr int kInventoryDelayMs = 100;
constexpr int kReaderDefaultWaitMs = 500;
constexpr int kGaugeRange = 2;
constexpr int kGaugeIdle = 0;
constexpr int kGaugeBusy = 1;
constexpr int kGaugeDone = 2;
} // namespace

// Only switches the field on and arms the one-shot timer, so the field has 100 ms before the timer
// expires.
void CMainFrame::OnButtonInventory(wxCommandEvent&) {
    m_reader->RfOn();
    m_timerInventory->StartOnce(kInventoryDelayMs);
}

// Shared by an inventory and the reader reset, so both begin with empty fields, the search picture
// and the gauge at its start.
void CMainFrame::ResetInventoryDisplay() {
    m_textCtrlUid->Clear();
    m_textCtrlAfi->Clear();
    m_textCtrlDsfid->Clear();
    m_bitmapInventory->SetBitmap(PictureBundle("ICO_INVENTORY_SEARCH", kToolPictureSize));
    m_gaugeInventory->SetValue(kGaugeIdle);
    m_gaugeInventory->SetRange(kGaugeRange);
}

// Does one inventory from start to finish and, while the box is ticked, arms the timer for the
// next one.
void CMainFrame::RunInventory() {
    ResetInventoryDisplay();
    // Taken from the box on each run, so the reader's mode follows a change made between two runs.
    m_reader->continuousInventory = m_checkBoxContinuousInventory->GetValue();
    PutText(m_textCtrlUid, "Searching...");
    RepaintNow(this);
    m_gaugeInventory->SetValue(kGaugeBusy);

    char result[CReader::kBufferSize] = {};
    if (m_reader->Inventory(result) != 0) {
        PutText(m_textCtrlUid, "Not Found");
        m_textCtrlAfi->Clear();
        m_textCtrlDsfid->Clear();
        m_bitmapInventory->SetBitmap(PictureBundle("ICO_INVENTORY_FAIL", kToolPictureSize));
    } else {
        // Kept in a member because the local buffer ends with this call.
        m_inventoryText = result;
        const InventoryText fields = InventoryText::Parse(m_inventoryText);
        PutText(m_textCtrlAfi, fields.afi.c_str());
        PutText(m_textCtrlDsfid, fields.dsfid.c_str());
        PutText(m_textCtrlUid, fields.uid.c_str());
        m_bitmapInventory->SetBitmap(PictureBundle("ICO_INVENTORY_FOUND", kToolPictureSize));
    }
    m_gaugeInventory->SetValue(kGaugeDone);

    // Read again: clearing the box during a run ends the chain after it.
    if (m_checkBoxContinuousInventory->GetValue()) {
        // The one-shot timer is armed only when a run is over, so the delay comes on top of the
        // run's own time: inventories of 300 ms follow each other about every 400 ms.
        m_timerInventory->StartOnce(kInventoryDelayMs);
    } else {
        m_timerInventory->Stop();
    }
}

void CMainFrame::OnButtonReaderDefault(wxCommandEvent&) {
    ResetInventoryDisplay();
    PutText(m_textCtrlUid, "Reader Reset...");
    RepaintNow(this);
    // Without a ready link only the reset itself is skipped; the wait and the closing text still
    // follow.
    if (m_reader->GetLinkState() == CReader::kLinkStateReady) {
        m_reader->ResetReader();
    }
    m_gaugeInventory->SetValue(kGaugeBusy);
    Wait(kReaderDefaultWaitMs);
    PutText(m_textCtrlUid, "Reader set to default status");
    RepaintNow(this);
    m_gaugeInventory->SetValue(kGaugeDone);
}
