#pragma once
// The "Tag Inventory" page: the inventory and reader-default operations, a continuous inventory that
// repeats on its timer, and the tag found.

#include "PageHost.h"
#include "PageViews.h"

#include <wx/panel.h>
#include <wx/timer.h>

class wxCheckBox;
class wxStaticText;

class InventoryPage : public wxPanel {
public:
    InventoryPage(wxWindow* notebook, PageHost& host, std::shared_ptr<GuiMailbox> mailbox);

    // The held note below the grid: hidden, nobody sees it at start, so it comes with the later pages.
    void AddHeldNote();
    void UpdateControls(const ReaderActivity& activity);
    // From the Inventory click to the tick that does not re-arm.
    bool ChainRunning() const { return m_chain; }
    // The chain ends here: the reader is lost or the window closes.
    void StopChain();
    void EndContinuous();
    // The empty page as a new search starts it.
    void ResetDisplay();
    // Inventory, as its button or menu item asks; a disabled operation waits, however the event came.
    void Inventory();

    wxButton* InventoryButton() const { return m_buttonInventory; }
    wxButton* ReaderDefaultButton() const { return m_buttonReaderDefault; }
    wxCheckBox* ContinuousBox() const { return m_checkBoxContinuous; }
    wxTextCtrl* UidField() const { return m_textCtrlUid; }
    wxTextCtrl* AfiField() const { return m_textCtrlAfi; }
    wxTextCtrl* DsfidField() const { return m_textCtrlDsfid; }
    wxStaticBitmap* Picture() const { return m_bitmapInventory; }
    wxGauge* Gauge() const { return m_gaugeInventory; }
    wxStaticText* HeldNote() const { return m_staticTextHeld; }
    wxTimer& Timer() { return m_timer; }

private:
    void Build();
    void RunInventory();
    void ReaderDefault();
    InventoryPageControls Controls() const;

    PageHost& m_host;
    wxButton* m_buttonInventory = nullptr;
    wxGauge* m_gaugeInventory = nullptr;
    wxCheckBox* m_checkBoxContinuous = nullptr;
    wxStaticBitmap* m_bitmapInventory = nullptr;
    wxTextCtrl* m_textCtrlUid = nullptr;
    wxTextCtrl* m_textCtrlAfi = nullptr;
    wxTextCtrl* m_textCtrlDsfid = nullptr;
    wxButton* m_buttonReaderDefault = nullptr;
    wxStaticText* m_staticTextHeld = nullptr;
    wxTimer m_timer;
    bool m_chain = false;
    int m_chainRuns = 0; // runs of the chain so far
    InventoryPagePoster m_view;
};
