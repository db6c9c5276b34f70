/*
 * Builds a page of controls whose two buttons hand work to the reader through the host, with
 * results shown through m_view. An inventory is a chain: the click has the field switched on, the
 * completion arms a one-shot timer, and its tick starts a run. The completion of each run looks at
 * the check box and either arms the timer again or ends the chain. m_chain and m_chainRuns carry
 * the chain from step to step, while m_activity, as last given to UpdateControls, decides whether
 * a button may start anything.
 */
#include "InventoryPage.h"

#include "InventoryOperation.h"
#include "PageLayout.h"
#include "Pictures.h"
#include "WindowFonts.h"

#include <wx/checkbox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

using namespace PageLayout;

namespace {
// Used twice: between switching the field on and the first run, and between the runs of a
// continuous inventory.
constexpr int kInventoryDelayMs = 100;
constexpr int kGridBorder = 20;
constexpr int kInventoryGridGap = 20;
const wxSize kInventoryButtonSize(140, 40);
const wxSize kWideFieldSize(400, -1);
// Sample contents the UID field is fitted to in Build, so a full UID and the status text are both
// taken into account.
const std::vector<wxString> kUidTexts = {"E0 3E 48 20 1A 2B 3C 4D", "Reader set to default status"};
} // namespace

// The comma expression runs Build before Controls, so m_view gets the pointers of finished
// controls. This relies on m_view being declared after those pointers in the class: members are
// initialised in declaration order, and a pointer declared after m_view would be set back to
// nullptr once Build had filled it.
InventoryPage::InventoryPage(wxWindow* notebook, PageHost& host, std::shared_ptr<GuiMailbox> mailbox)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPageStyle, "panel"), m_host(host),
      m_view(std::move(mailbox), (Build(), Controls())) {
    m_buttonInventory->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Inventory(); });
    m_buttonReaderDefault->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ReaderDefault(); });
    const std::pair<wxWindow*, Control> controls[] = {{m_buttonInventory, Control::Inventory},
                                                      {m_buttonReaderDefault, Control::ReaderDefault}};
    // The control is copied into each handler by name, because the loop's binding is gone when the
    // event comes and C++17 does not let a lambda capture a structured binding directly.
    for (const auto& [window, control] : controls)
        window->Bind(wxEVT_UPDATE_UI,
                     [this, control = control](wxUpdateUIEvent& event) { event.Enable(Can(control)); });
    // A tick can still be delivered while the window closes; it must not start new work on the
    // reader then.
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (!m_host.IsClosing())
            RunInventory();
    });
}

// Fills the grid cell by cell, left to right, so the order of the Add calls is the layout. Each
// row needs two cells, and an empty one has to be added as a spacer.
void InventoryPage::Build() {
    SetFont(WindowFont());
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    // Two columns, as many rows as the cells need (eight).
    wxFlexGridSizer* grid = NewGrid(0, 2, kInventoryGridGap, kInventoryGridGap);
    const wxFont large = LabelFont(12, true);
    const wxSizerFlags right =
        wxSizerFlags().Align(wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT).Border(wxALL, kBorder);
    // An expanding spacer cannot also be centred in both directions; it only keeps the cell free.
    const wxSizerFlags freeCell = wxSizerFlags(1).Expand();

    m_buttonInventory = NewButton(this, "Inventory", kInventoryButtonSize, large, "reader inventory command");
    grid->Add(m_buttonInventory, Centred());
    m_gaugeInventory = NewGauge(this, kWideGaugeSize);
    grid->Add(m_gaugeInventory, Centred());

    m_checkBoxContinuous = NewCheckBox(this, "Continuous Inventory", WindowFont());
    grid->Add(m_checkBoxContinuous, Centred());
    // Without this spacer the "Tag UID:" label would move up into the right column and every later
    // pair would be shifted by one cell.
    grid->Add(0, 0, freeCell);

    grid->Add(NewLabel(this, "Tag UID:", large), Centred());
    grid->Add(0, 0, freeCell);

    m_bitmapInventory =
        new wxStaticBitmap(this, wxID_ANY, PictureBundle("ICO_INVENTORY_SEARCH", kToolPictureSize),
                           wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    grid->Add(m_bitmapInventory, Centred());
    m_textCtrlUid =
        NewField(this, kWideFieldSize, kReadOnlyDisplay, large, "Unique identifier of inventoried Tag");
    FitFieldToTexts(m_textCtrlUid, kUidTexts);
    grid->Add(m_textCtrlUid, Centred());

    grid->Add(NewLabel(this, "Tag Flags:", large), Centred());
    grid->Add(0, 0, freeCell);

    grid->Add(NewLabel(this, "AFI", LabelFont(8, true)), right);
    m_textCtrlAfi = NewField(this, kWideFieldSize, kReadOnlyDisplay, large,
                             "application family identifier of inventoried Tag");
    grid->Add(m_textCtrlAfi, Centred());

    grid->Add(NewLabel(this, "DSFID", LabelFont(8, true)), right);
    m_textCtrlDsfid = NewField(this, kWideFieldSize, kReadOnlyDisplay, large,
                               "Data storage format identifier of inventoried Tag");
    grid->Add(m_textCtrlDsfid, wxSizerFlags().Border(wxALL, kBorder));

    m_buttonReaderDefault = NewButton(this, "Reader Default", wxDefaultSize, WindowFont(),
                                      "Set default configurations to manufacturer's setting");
    grid->Add(m_buttonReaderDefault,
              wxSizerFlags().Expand().Align(wxALIGN_CENTER_HORIZONTAL).Border(wxALL, kBorder));

    pageSizer->Add(grid, wxSizerFlags().Align(wxALIGN_CENTER_HORIZONTAL).Border(wxALL, kGridBorder));
    Fill(this, pageSizer);
}

// Adds to the page's sizer, so it must come after Build. A second call finds the pointer set and
// adds nothing, and UpdateControls copes with the note not being there yet.
void InventoryPage::AddHeldNote() {
    if (m_staticTextHeld != nullptr)
        return;
    m_staticTextHeld = NewHeldNote(this);
    GetSizer()->Add(m_staticTextHeld, wxSizerFlags().Align(wxALIGN_CENTER_HORIZONTAL).Border(wxALL, kBorder));
}

InventoryPageControls InventoryPage::Controls() const {
    return {m_textCtrlUid, m_textCtrlAfi, m_textCtrlDsfid, m_bitmapInventory, m_gaugeInventory};
}

// The argument is ignored because both controls share one rule. The click handlers ask here too,
// so a call that does not come from an enabled button is held to the same rule.
bool InventoryPage::Can(Control) const {
    return m_activity.connected && m_activity.Idle();
}

void InventoryPage::UpdateControls(const ReaderActivity& activity) {
    // Stored before the buttons are updated: UpdateWindowUI raises the event whose handler reads
    // m_activity through Can, and would otherwise answer from the previous state.
    m_activity = activity;
    // Just the buttons, not every control of the page: a continuous inventory comes here twice a run.
    for (wxWindow* button : {m_buttonInventory, m_buttonReaderDefault})
        button->UpdateWindowUI();
    // The page is laid out again only when the note appears or disappears, not on each change of
    // activity.
    if (m_staticTextHeld != nullptr && m_staticTextHeld->IsShown() != activity.measurementHeld) {
        m_staticTextHeld->Show(activity.measurementHeld);
        Layout();
    }
}

// Stopping the timer drops a tick that waits. Clearing the box matters for a run still under way:
// its completion reads the box and would otherwise arm the timer again.
void InventoryPage::StopChain() {
    m_timer.Stop();
    m_checkBoxContinuous->SetValue(false);
    m_chain = false;
}

// Gentler than StopChain: a tick already due still makes its run, now as a single one, and that
// run's completion ends the chain.
void InventoryPage::EndContinuous() {
    m_checkBoxContinuous->SetValue(false);
}

void InventoryPage::ResetDisplay() {
    m_view.ClearNow();
}

void InventoryPage::Inventory() {
    if (!Can(Control::Inventory))
        return;
    // Set at the click rather than at the first run, so the chain counts as running during the
    // field switch and the delay as well.
    m_chain = true;
    m_chainRuns = 0;
    m_view.BeginRun(false);
    m_host.RunOnReader(
        [this](TagSession& session) { InventoryOperation(*session.reader, m_view).SwitchFieldOn(); },
        [this] { m_timer.StartOnce(kInventoryDelayMs); }, m_textCtrlUid);
}

void InventoryPage::RunInventory() {
    // The box is read here, before the work is handed over, and the reader's part gets the value
    // as a copy. In a continuous chain m_chainRuns is 0 at the first run, so BeginRun gets false,
    // and 1 at the second, so it gets true. A single run does not advance the counter.
    const bool continuous = m_checkBoxContinuous->GetValue();
    // The runs after a continuous inventory's first keep the last result shown until their own.
    m_view.BeginRun(continuous && m_chainRuns++ > 0);
    m_host.RunOnReader(
        [this, continuous](TagSession& session) {
            InventoryOperation(*session.reader, m_view).Run(continuous);
        },
        [this] {
            // Read again: clearing the box during a run ends the chain after it.
            if (m_checkBoxContinuous->GetValue()) {
                m_timer.StartOnce(kInventoryDelayMs);
            } else {
                m_timer.Stop();
                m_chain = false;
            }
        },
        m_textCtrlUid);
}

// One step with an empty completion: neither the timer nor m_chain is touched, so nothing follows
// it.
void InventoryPage::ReaderDefault() {
    if (!Can(Control::ReaderDefault))
        return; // a disabled operation waits, however the event came
    m_view.BeginRun(false);
    m_host.RunOnReader(
        [this](TagSession& session) { InventoryOperation(*session.reader, m_view).ResetReader(); }, {},
        m_textCtrlUid);
}
