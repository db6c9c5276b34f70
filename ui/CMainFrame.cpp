#include "CMainFrame.h"

#include "CAboutDialog.h"
#include "CConsole.h"
#include "CHistoryDialog.h"
#include "CStatusBar.h"
#include "CTimePlot.h"
#include "InventoryPage.h"
#include "MainMenus.h"
#include "MeasurementPage.h"
#include "Pictures.h"
#include "ProgramInfo.h"
#include "ResultsPage.h"
#include "SaveNames.h"
#include "WindowFonts.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#ifndef __WXMSW__
#include <sys/utsname.h>
#endif
#include <wx/aui/auibook.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

namespace {

const wxSize kWindowSize(708, 634);
constexpr long kWindowStyle =
    wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER | wxCLIP_CHILDREN;

// The toolkit's own description ("Linux 6.1.0-18-amd64 x86_64") starts a shell for uname; the system call
// gives the same text without one.
// On Windows the toolkit asks the system directly.
wxString OsDescription() {
#ifdef __WXMSW__
    return wxGetOsDescription();
#else
    utsname system;
    if (uname(&system) != 0)
        return wxGetOsDescription();
    return wxString::Format("%s %s %s", system.sysname, system.release, system.machine);
#endif
}

} // namespace

void CMainFrame::ConsolePoster::Append(const char* text) {
    m_frame.m_mailbox->Post(
        [&frame = m_frame, line = std::string(text)] { frame.GetConsole()->Append(line.c_str()); });
}

CMainFrame::CMainFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxString::Format("%s %s", kProgramName, kProgramVersion), wxDefaultPosition,
              kWindowSize, kWindowStyle, "frame"),
      m_mailbox(GuiMailbox::For(this)), m_worker(std::make_unique<ReaderWorker>(&m_consolePoster)) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetFont(WindowFont());
    m_menus = MainMenus::Build(this);
    m_statusBar = new CStatusBar(this, "status_line");
    SetStatusBar(m_statusBar);
    m_statusBar->SetFont(WindowFont());

    // Fixed tabs without close buttons; the notebook of the toolkit that looks closest to a flat tab strip.
    m_notebook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxAUI_NB_TOP | wxAUI_NB_SCROLL_BUTTONS);
    m_notebook->SetName("Flat Notebook");
    m_notebook->SetFont(WindowFont());
    m_inventory = new InventoryPage(m_notebook, *this, m_mailbox);
    m_notebook->AddPage(m_inventory, "Tag Inventory", true);
    // The other pages get their controls right after the window is on the screen (or when first needed):
    // start-up shows the first page without waiting for controls nobody sees yet.
    m_measurement = new MeasurementPage(m_notebook, *this, m_mailbox);
    m_notebook->AddPage(m_measurement, "Temparature Measurement", false);
    m_results = new ResultsPage(m_notebook, *this, m_mailbox);
    m_notebook->AddPage(m_results, "Results", false);
    m_notebook->SetSelection(0);
    // The notebook fills the client area edge to edge.
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_notebook, wxSizerFlags(1).Expand());
    SetSizer(frameSizer);
    Layout();
    Centre(wxBOTH);

    // Menu and tool help must never overwrite the reader name.
    SetStatusBarPane(-1);
    SetStatusText(OsDescription(), CStatusBar::kFieldSystem);
    BindEvents();
    ShowConnectionState(false);
    ShowConsole(false);
    m_menus.reconnectAtStart->Check(m_memory.ReconnectAtStart());
    m_menus.csvByteOrderMark->Check(m_memory.CsvByteOrderMark());
    UpdateControls();
    CallAfter(&CMainFrame::BuildLaterPages);
    // The notebook knows its tab height only once shown; then the window grows if the pages need it.
    CallAfter(&CMainFrame::GrowToFitPages);
    if (m_memory.ReconnectAtStart() && !m_memory.LastReader().empty())
        CallAfter(&CMainFrame::Reconnect);
}

bool CMainFrame::CsvByteOrderMark() const {
    return m_menus.csvByteOrderMark->IsChecked();
}

CMainFrame::~CMainFrame() {
    // The reader is let go before the windows its jobs report to; its last console lines are dropped.
    m_mailbox->Close();
    m_worker->Finish();
    delete m_console;
}

void CMainFrame::BindEvents() {
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { BeginClose(); });
    auto onMenu = [this](int id, std::function<void(wxCommandEvent&)> action) {
        Bind(wxEVT_MENU, action, id);
    };
    // A menu item and the tool of the same command come here together.
    onMenu(wxID_EXIT, [this](wxCommandEvent&) { BeginClose(); });
    onMenu(wxID_ABOUT, [this](wxCommandEvent&) { CAboutDialog(this).ShowModal(); });
    onMenu(m_menus.history->GetId(), [this](wxCommandEvent&) { CHistoryDialog(this).ShowModal(); });
    for (const int id : {m_menus.connect->GetId(), static_cast<int>(ID_TOOL_CONNECT)})
        onMenu(id, [this](wxCommandEvent&) { ConnectClicked(); });
    for (const int id : {m_menus.console->GetId(), static_cast<int>(ID_TOOL_CONSOLE)})
        onMenu(id, [this](wxCommandEvent& event) { ShowConsole(event.IsChecked()); });
    onMenu(m_menus.reconnect->GetId(), [this](wxCommandEvent&) {
        if (m_menus.reconnect->IsEnabled())
            Reconnect();
    });
    onMenu(m_menus.reconnectAtStart->GetId(),
           [this](wxCommandEvent& event) { m_memory.SetReconnectAtStart(event.IsChecked()); });
    onMenu(m_menus.exportMeasurements->GetId(), [this](wxCommandEvent&) {
        BuildLaterPages(); // the history lives on the measurement page
        m_measurement->History().Export();
    });
    onMenu(m_menus.nameRun->GetId(), [this](wxCommandEvent&) {
        BuildLaterPages();
        m_measurement->History().NameRun();
    });
    onMenu(m_menus.csvByteOrderMark->GetId(),
           [this](wxCommandEvent& event) { m_memory.SetCsvByteOrderMark(event.IsChecked()); });
    // The menu items act as their buttons do, enabled or not.
    onMenu(m_menus.inventory->GetId(), [this](wxCommandEvent&) { m_inventory->Inventory(); });
    onMenu(m_menus.startMeasurement->GetId(), [this](wxCommandEvent&) { m_measurement->StartClicked(); });
    onMenu(m_menus.getResults->GetId(), [this](wxCommandEvent&) { m_results->GetResults(); });
    onMenu(m_menus.tagSetup->GetId(), [this](wxCommandEvent&) { m_measurement->TagSetup(); });
    m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &CMainFrame::PageChanged, this);
}

void CMainFrame::BuildLaterPages() {
    if (m_laterPagesBuilt)
        return;
    m_laterPagesBuilt = true;
    Freeze();
    m_inventory->AddHeldNote();
    m_measurement->Build();
    m_results->Build(m_measurement->StatusField());
    Thaw();
    // The window manager takes the icons whenever they come; drawn from their pictures, they cost start-up.
    SetIcons(AppIcons());
    m_results->Clear();
    m_measurement->Attach(*m_results);
    UpdateControls();
}

void CMainFrame::GrowToFitPages() {
    BuildLaterPages(); // every page counts
    // The held notes appear later without the window growing, so their room is counted now.
    wxStaticText* const notes[] = {m_inventory->HeldNote(), m_results->HeldNote()};
    bool wasShown[std::size(notes)];
    for (size_t i = 0; i < std::size(notes); ++i) {
        wasShown[i] = notes[i]->IsShown();
        notes[i]->Show();
    }
    const wxSize pageSize = m_notebook->GetCurrentPage()->GetSize();
    wxSize missing(0, 0);
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
        wxWindow* page = m_notebook->GetPage(i);
        page->InvalidateBestSize();
        missing.IncTo(page->GetBestSize() - pageSize);
    }
    for (size_t i = 0; i < std::size(notes); ++i)
        notes[i]->Show(wasShown[i]);
    if (missing.x <= 0 && missing.y <= 0)
        return;
    // The window grows about its middle and never beyond the screen's free area: a window larger than a
    // small laptop screen hides its own edges and close box; its pages then make do with what there is.
    wxRect grown(GetPosition() - wxPoint(missing.x / 2, missing.y / 2), GetSize() + missing);
    const int display = wxDisplay::GetFromWindow(this);
    if (display != wxNOT_FOUND) {
        const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
        grown.width = std::min(grown.width, area.width);
        grown.height = std::min(grown.height, area.height);
        grown.x = std::max(area.x, std::min(grown.x, area.GetRight() + 1 - grown.width));
        grown.y = std::max(area.y, std::min(grown.y, area.GetBottom() + 1 - grown.height));
    }
    SetSize(grown);
}

CConsole* CMainFrame::GetConsole() {
    if (m_console == nullptr)
        m_console = new CConsole(this, this, m_memory.ConsoleLines());
    return m_console;
}

void CMainFrame::UpdateControls() {
    ReaderActivity activity;
    activity.connected = m_connected;
    activity.running = m_jobsRunning > 0 || m_closing;
    activity.closing = m_closing;
    activity.inventoryChain = m_inventory->ChainRunning();
    activity.measurementHeld = m_measurement->Held();
    const bool idle = activity.Idle();
    m_inventory->UpdateControls(activity);
    m_measurement->UpdateControls(activity);
    m_results->UpdateControls(activity);
    m_menus.connect->Enable(idle);
    m_menus.toolBar->EnableTool(ID_TOOL_CONNECT, idle);
    m_menus.reconnect->Enable(idle && (!m_stableName.empty() || !m_memory.LastReader().empty()));
    m_menus.inventory->Enable(m_inventory->Can(InventoryPage::Control::Inventory));
    // The other pages' items wait for their buttons.
    const bool built = LaterPagesBuilt();
    m_menus.tagSetup->Enable(built && m_measurement->TagSetupButton()->IsEnabled());
    m_menus.startMeasurement->Enable(built && m_measurement->StartButton()->IsEnabled());
    m_menus.getResults->Enable(m_results->Can(ResultsPage::Control::GetResults));
}

void CMainFrame::ShowConsole(bool show) {
    m_menus.console->Check(show);
    m_menus.ShowToolOn(MainMenus::kToolConsole, show);
    if (show)
        GetConsole()->Show(true);
    else if (m_console != nullptr)
        m_console->Hide();
}

// The running operation ends after its current exchange, the reader is let go ("1000"), and only then
// does the window go, so its console shows the last lines.
void CMainFrame::BeginClose() {
    if (m_closing)
        return;
    m_closing = true;
    m_inventory->Timer().Stop();
    m_measurement->StopTimers();
    m_worker->Cancel();
    RunJob([](TagSession& session) { session.reader->Disconnect(); },
           [this] {
               m_measurement->History().StoreWaiting();
               Destroy();
           },
           nullptr, {});
}

void CMainFrame::PageChanged(wxAuiNotebookEvent&) {
    BuildLaterPages();
    wxWindow* const shown = m_notebook->GetCurrentPage();
    if (shown == m_inventory)
        m_inventory->ResetDisplay();
    if (shown == m_measurement)
        m_measurement->Shown();
}

void CMainFrame::EndContinuousInventory() {
    m_inventory->EndContinuous();
}

void CMainFrame::ShowLimits(double high, double low) {
    m_measurement->ShowLimits(high, low);
}

void CMainFrame::SavePlot(CTimePlot* plot, const wxString& what) {
    const wxString path = SaveAsked(
        "Save Plot", SuggestedName(what.utf8_string() + "-plot", "png"), CTimePlot::PictureWildcard(),
        [&](const std::string& file, int filter, bool overwrite) {
            return plot->SavePicture(
                file, filter == 1 ? CTimePlot::PictureFormat::Svg : CTimePlot::PictureFormat::Png, overwrite);
        });
    if (!path.empty())
        ShowDataMessage("Plot saved to " + path);
}

void CMainFrame::ShowDataMessage(const wxString& message) {
    SetStatusText(message, CStatusBar::kFieldData);
}

void CMainFrame::SetStatusText(const wxString& text, int number) {
    wxFrame::SetStatusText(text, number);
    if (m_statusBar != nullptr)
        m_statusBar->FitFields();
}

wxString CMainFrame::SaveAsked(const wxString& title, const wxString& name, const wxString& wildcard,
                               const std::function<DataStatus(const std::string&, int, bool)>& write) {
    return ::SaveAsked(*m_prompts, this, title, name, wildcard, write,
                       [this](const wxString& message) { ShowDataMessage(message); });
}

wxString CMainFrame::SuggestedName(const std::string& what, const std::string& extension) const {
    return wxString::FromUTF8(
        SaveNames::Suggested(m_results->ShownUid(), std::time(nullptr), what, extension));
}
