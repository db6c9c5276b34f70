#include "CMainFrame.h"

#include "CAboutDialog.h"
#include "CConnectDialog.h"
#include "CConsole.h"
#include "CHistoryDialog.h"
#include "CReader.h"
#include "Pictures.h"
#include "ProgramInfo.h"
#include "TextConv.h"

#include <wx/utils.h>

namespace {

constexpr int kStatusFieldReader = 0;
constexpr int kStatusFieldSystem = 1;
constexpr int kReaderNameCapacity = 1024;
constexpr int kDefaultIntervalSeconds = 10;
constexpr int kDefaultLoadTimeSeconds = 3;

} // namespace

CMainFrame::CMainFrame(wxWindow* parent)
    : wxMainFrame(parent), m_console(nullptr), m_reader(nullptr), m_timerInventory(nullptr),
      m_timerMeasureStart(nullptr), m_timerMeasureStop(nullptr), m_connected(false), m_rfOn(false),
      m_tempLimitHighSetting(0), m_tempLimitLowSetting(0) {
    SetIcons(AppIcons());
    SetTitle(wxString::Format("%s %s", kProgramName, kProgramVersion));
    // Menu and tool help must never overwrite the reader name.
    SetStatusBarPane(-1);
    SetStatusText(wxGetOsDescription(), kStatusFieldSystem);

    m_console = new CConsole(this, this);
    m_reader = new CReader(m_console);

    ShowConnectionState(false);
    ShowConsole(false);
    m_buttonGetResults->Enable(true);
    CreateTimers();
    m_buttonRf->SetLabel("RF On");
    m_rfOn = false;
    m_buttonStartMeasurement->Enable(false);
    SetFieldDefaults();
    Connect(wxEVT_TIMER, wxTimerEventHandler(CMainFrame::OnTimer));
    ResetTagState();
}

CMainFrame::~CMainFrame() {
    // The reader goes first, so its "Disconnect Reader" line still reaches the console.
    if (m_reader != nullptr) {
        m_reader->Disconnect();
        delete m_reader;
        m_reader = nullptr;
    }
    if (m_console != nullptr) {
        delete m_console;
        m_console = nullptr;
    }
    Disconnect(wxEVT_TIMER, wxTimerEventHandler(CMainFrame::OnTimer));
    DeleteTimers();
}

void CMainFrame::CreateTimers() {
    m_timerInventory = new wxTimer(this, ID_TIMER_INVENTORY);
    m_timerMeasureStart = new wxTimer(this, ID_TIMER_MEASURE_START);
    m_timerMeasureStop = new wxTimer(this, ID_TIMER_MEASURE_STOP);
}

void CMainFrame::DeleteTimers() {
    for (wxTimer** timer : {&m_timerInventory, &m_timerMeasureStart, &m_timerMeasureStop}) {
        if (*timer == nullptr)
            continue;
        (*timer)->Stop();
        delete *timer;
        *timer = nullptr;
    }
}

void CMainFrame::SetFieldDefaults() {
    m_textCtrlInterval->SetValue(wxString::Format("%d", kDefaultIntervalSeconds));
    m_textCtrlLoadTime->SetValue(wxString::Format("%d", kDefaultLoadTimeSeconds));
}

void CMainFrame::ResetTagState() {
    m_inventoryText.clear();
    m_icMfgAnswer.clear();
    m_tempLimitHighSetting = 0;
    m_tempLimitLowSetting = 0;
    m_results = MonitorResults();
}

void CMainFrame::ShowConnectionState(bool connected) {
    m_menuItemConnect->Check(connected);
    m_toolBar->ToggleTool(ID_TOOL_CONNECT, connected);
    m_toolBar->SetToolNormalBitmap(
        ID_TOOL_CONNECT, PictureBundle(connected ? "ICO_CONNECT_ON" : "ICO_CONNECT_OFF", kToolPictureSize));

    char readerName[kReaderNameCapacity] = {};
    m_reader->GetReaderName(readerName);
    SetStatusText(FromAnsi(readerName), kStatusFieldReader);

    m_buttonReaderDefault->Enable(connected);
    m_buttonInventory->Enable(connected);
    m_connected = connected;
}

void CMainFrame::ShowConsole(bool show) {
    m_menuItemConsole->Check(show);
    m_toolBar->ToggleTool(ID_TOOL_CONSOLE, show);
    m_toolBar->SetToolNormalBitmap(
        ID_TOOL_CONSOLE, PictureBundle(show ? "ICO_CONSOLE_ON" : "ICO_CONSOLE_OFF", kToolPictureSize));
    if (show)
        m_console->Show(true);
    else
        m_console->Hide();
}

void CMainFrame::OnConnectReader(wxCommandEvent&) {
    if (m_reader->IsConnected()) {
        m_reader->Disconnect();
        ShowConnectionState(false);
        return;
    }
    auto* dialog = new CConnectDialog(this, m_reader);
    const int result = dialog->ShowModal();
    delete dialog;
    ShowConnectionState(result == wxID_OK);
}

void CMainFrame::OnReaderConsole(wxCommandEvent& event) {
    ShowConsole(event.IsChecked());
}

void CMainFrame::OnAbout(wxCommandEvent&) {
    auto* dialog = new CAboutDialog(this);
    dialog->ShowModal();
    delete dialog;
}

void CMainFrame::OnHistory(wxCommandEvent&) {
    auto* dialog = new CHistoryDialog(this);
    dialog->ShowModal();
    delete dialog;
}

void CMainFrame::OnExit(wxCommandEvent&) {
    Destroy();
}

void CMainFrame::OnClose(wxCloseEvent&) {
    Destroy();
}

void CMainFrame::OnPageChanged(wxAuiNotebookEvent&) {
    const int selection = m_notebook->GetSelection();
    if (selection == m_notebook->GetPageIndex(m_panelInventory))
        ResetInventoryDisplay();
    if (selection == m_notebook->GetPageIndex(m_panelMeasurement))
        ResetMonitorData();
}

void CMainFrame::OnTimer(wxTimerEvent& event) {
    switch (event.GetId()) {
    case ID_TIMER_MEASURE_START:
        StartMeasurement();
        break;
    case ID_TIMER_MEASURE_STOP:
        StopAndReadMeasurement();
        break;
    case ID_TIMER_INVENTORY:
        RunInventory();
        break;
    default:
        break;
    }
}
