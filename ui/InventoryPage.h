#pragma once
// The "Tag Inventory" page: the inventory and reader-default operations, a continuous inventory that
// repeats on its timer, and the tag found.

#include "PageHost.h"
#include "PageViews.h"

#include <wx/panel.h>
#include <wx/timer.h>

class wxCheckBox;
class wxStaticText;

// The buttons are enabled through wxEVT_UPDATE_UI as Can() says, from the operations' state the window gave
// last (UpdateControls):
//
//   control          enabled while
//   Inventory        a reader is connected and nothing holds it: no operation runs or waits, no
//                    continuous inventory goes on, no measurement holds the reader
//   Reader Default   the same
//
// The held note below the grid shows while a measurement holds the reader.
class InventoryPage : public wxPanel {
public:
    enum class Control { Inventory, ReaderDefault };

    InventoryPage(wxWindow* notebook, PageHost& host, std::shared_ptr<GuiMailbox> mailbox);

    // The held note below the grid: hidden, nobody sees it at start, so it comes with the later pages.
    void AddHeldNote();
    // The controls follow the operations' state at once.
    void UpdateControls(const ReaderActivity& activity);
    bool Can(Control control) const;
    // From the Inventory click to the tick that does not re-arm.
    bool ChainRunning() const { return m_chain; }
    // The chain ends here: the reader is lost or the window closes.
    void StopChain();
    void EndContinuous();
    // The empty page as a new search starts it.
    void ResetDisplay();
    // Inventory, as its button or menu item asks; a disabled operation waits, however the event came.
    void Inventory();

    // Its controls and timers as they are, for the window's menus and for whatever drives the page from
    // outside (the tests, the tour).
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
    ReaderActivity m_activity;
    bool m_chain = false;
    int m_chainRuns = 0; // runs of the chain so far
    InventoryPagePoster m_view;
};
