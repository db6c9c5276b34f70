#include "CMainFrame.h"

#include "CAboutDialog.h"
#include "CConnectDialog.h"
#include "CConsole.h"
#include "CHistoryDialog.h"
#include "InventoryOperation.h"
#include "MeasurementHistory.h"
#include "MeasurementOperation.h"
#include "MeasurementTiming.h"
#include "MonitorReadout.h"
#include "Pictures.h"
#include "ProgramInfo.h"
#include "ReaderType.h"
#include "TagConfiguration.h"
#include "TextConv.h"

#include <ctime>
#include <sys/utsname.h>
#include <wx/utils.h>

namespace {

constexpr int kStatusFieldReader = 0;
constexpr int kStatusFieldSystem = 1;
constexpr int kStatusFieldData = 2;
constexpr int kDefaultIntervalSeconds = 10;
constexpr int kDefaultLoadTimeSeconds = 3;
constexpr int kInventoryDelayMs = 100;
const char* const kNoReaderText = "No Reader connected";

// The toolkit's own description ("Linux 6.1.0-18-amd64 x86_64") starts a shell for uname; the system call
// gives the same text without one.
wxString OsDescription() {
    utsname system;
    if (uname(&system) != 0)
        return wxGetOsDescription();
    return wxString::Format("%s %s %s", system.sysname, system.release, system.machine);
}

// The data module speaks UTF-8; a file name that is not falls back to the system's encoding.
wxString FromData(const std::string& text) {
    const wxString converted = wxString::FromUTF8(text);
    return converted.empty() && !text.empty() ? wxString(text.c_str(), wxConvLibc) : converted;
}

std::string ToFileName(const wxString& path) {
    return std::string(path.fn_str());
}

} // namespace

void CMainFrame::ConsolePoster::Append(const char* text) {
    m_frame.m_mailbox->Post(
        [&frame = m_frame, line = std::string(text)] { frame.GetConsole()->Append(line.c_str()); });
}

CMainFrame::CMainFrame(wxWindow* parent)
    : wxMainFrame(parent), m_timerInventory(this, ID_TIMER_INVENTORY),
      m_timerMeasureStart(this, ID_TIMER_MEASURE_START), m_timerMeasureStop(this, ID_TIMER_MEASURE_STOP),
      m_mailbox(GuiMailbox::For(this)), m_inventoryView(m_mailbox, InventoryControls()),
      m_worker(std::make_unique<ReaderWorker>(&m_consolePoster)) {
    SetIcons(AppIcons());
    SetTitle(wxString::Format("%s %s", kProgramName, kProgramVersion));
    // Menu and tool help must never overwrite the reader name.
    SetStatusBarPane(-1);
    SetStatusText(OsDescription(), kStatusFieldSystem);

    ShowConnectionState(false);
    ShowConsole(false);
    Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this);
    UpdateControls();
}

void CMainFrame::OnLaterPagesBuilt() {
    m_measurementView = std::make_unique<MeasurementPagePoster>(
        m_mailbox, m_textCtrlStatus, m_textCtrlTemperature, m_textCtrlResults,
        MeasurementHooks{[this](bool on) { m_buttonRf->SetLabel(on ? "RF Off" : "RF On"); },
                         [this] {
                             m_timerMeasureStop.StartOnce(m_loadTimeMs);
                             if (m_checkBoxContinuous->GetValue()) {
                                 m_timerMeasureStart.StartOnce(MeasurementTiming::RepeatPeriodMs(
                                     ToAnsi(m_textCtrlInterval->GetValue())));
                             } else {
                                 m_startWanted = true;
                             }
                         },
                         [this](const MeasurementResult& result) {
                             StoreMeasurement(result);
                             if (!result.completed || result.monregReadFailed ||
                                 !m_checkBoxContinuous->GetValue())
                                 m_startWanted = true;
                         }});
    m_resultsView =
        std::make_unique<ResultsPagePoster>(m_mailbox, m_gaugeResults, m_textCtrlResults, m_textCtrlStatus);
    m_buttonRf->SetLabel("RF On");
    SetFieldDefaults();
    UpdateControls();

    m_history = std::make_unique<MeasurementHistory>(m_choiceSession, m_plotHistory);
    if (const DataStatus opened = m_history->Open(MeasurementStore::DefaultPath()); !opened)
        ShowDataMessage(FromData(opened.Message()));
}

CMainFrame::~CMainFrame() {
    // The reader is let go before the windows its jobs report to; its last console lines are dropped.
    m_mailbox->Close();
    m_worker->Finish();
    delete m_console;
}

CConsole* CMainFrame::GetConsole() {
    if (m_console == nullptr)
        m_console = new CConsole(this, this);
    return m_console;
}

InventoryPageControls CMainFrame::InventoryControls() const {
    return {m_textCtrlUid, m_textCtrlAfi, m_textCtrlDsfid, m_bitmapInventory, m_gaugeInventory};
}

void CMainFrame::SetFieldDefaults() {
    m_textCtrlInterval->SetValue(wxString::Format("%d", kDefaultIntervalSeconds));
    m_textCtrlLoadTime->SetValue(wxString::Format("%d", kDefaultLoadTimeSeconds));
}

bool CMainFrame::IsReaderBusy() const {
    return m_jobsRunning > 0 || m_inventoryChain || m_measurementHeld;
}

void CMainFrame::RunOnReader(ReaderWorker::Job job, std::function<void()> done) {
    ++m_jobsRunning;
    UpdateControls();
    m_worker->Post(
        [this, job = std::move(job), done = std::move(done), mailbox = m_mailbox](TagSession& session) {
            job(session);
            mailbox->Post([this, done] {
                --m_jobsRunning;
                if (done)
                    done();
                UpdateControls();
            });
        });
}

void CMainFrame::UpdateControls() {
    const bool running = m_jobsRunning > 0 || m_closing;
    const bool idle = !running && !m_inventoryChain && !m_measurementHeld;
    m_buttonInventory->Enable(m_connected && idle);
    m_buttonReaderDefault->Enable(m_connected && idle);
    m_menuItemConnect->Enable(idle);
    m_toolBar->EnableTool(ID_TOOL_CONNECT, idle);
    if (!LaterPagesBuilt())
        return;
    m_buttonConfigureTag->Enable(idle);
    // "RF On" also ends a continuous inventory: it waits for the running tick.
    m_buttonRf->Enable(!m_closing && !m_measurementHeld && (!running || m_inventoryChain));
    m_buttonStartMeasurement->Enable(m_startWanted && idle);
    m_buttonGetResults->Enable(idle);

    bool relayout = false;
    for (wxStaticText* note : {m_staticTextInventoryHeld, m_staticTextResultsHeld}) {
        if (note->IsShown() != m_measurementHeld) {
            note->Show(m_measurementHeld);
            relayout = true;
        }
    }
    if (relayout) {
        m_panelInventory->Layout();
        m_panelResults->Layout();
    }
}

void CMainFrame::ShowConnectionState(bool connected) {
    m_menuItemConnect->Check(connected);
    m_toolBar->ToggleTool(ID_TOOL_CONNECT, connected);
    m_toolBar->SetToolNormalBitmap(
        ID_TOOL_CONNECT, PictureBundle(connected ? "ICO_CONNECT_ON" : "ICO_CONNECT_OFF", kToolPictureSize));
    SetStatusText(FromAnsi(connected ? m_readerName.c_str() : readerTypeTable[0].name), kStatusFieldReader);
    m_connected = connected;
    UpdateControls();
}

void CMainFrame::ShowConsole(bool show) {
    m_menuItemConsole->Check(show);
    m_toolBar->ToggleTool(ID_TOOL_CONSOLE, show);
    m_toolBar->SetToolNormalBitmap(
        ID_TOOL_CONSOLE, PictureBundle(show ? "ICO_CONSOLE_ON" : "ICO_CONSOLE_OFF", kToolPictureSize));
    if (show)
        GetConsole()->Show(true);
    else if (m_console != nullptr)
        m_console->Hide();
}

void CMainFrame::OnConnectReader(wxCommandEvent&) {
    if (!m_menuItemConnect->IsEnabled()) {
        ShowConnectionState(m_connected); // the check mark the click flipped goes back
        return;
    }
    if (m_connected) {
        RunOnReader([](TagSession& session) { session.reader->Disconnect(); });
        ShowConnectionState(false);
        return;
    }
    CConnectDialog dialog(this, *m_worker);
    const int result = dialog.ShowModal();
    if (result == wxID_OK)
        m_readerName = dialog.ReaderName();
    ShowConnectionState(result == wxID_OK);
}

void CMainFrame::OnReaderConsole(wxCommandEvent& event) {
    ShowConsole(event.IsChecked());
}

void CMainFrame::OnAbout(wxCommandEvent&) {
    CAboutDialog dialog(this);
    dialog.ShowModal();
}

void CMainFrame::OnHistory(wxCommandEvent&) {
    CHistoryDialog dialog(this);
    dialog.ShowModal();
}

void CMainFrame::OnExit(wxCommandEvent&) {
    BeginClose();
}

void CMainFrame::OnClose(wxCloseEvent&) {
    BeginClose();
}

// The running operation ends after its current exchange, the reader is let go ("1000"), and only then
// does the window go, so its console shows the last lines.
void CMainFrame::BeginClose() {
    if (m_closing)
        return;
    m_closing = true;
    for (wxTimer* timer : {&m_timerInventory, &m_timerMeasureStart, &m_timerMeasureStop})
        timer->Stop();
    m_worker->Cancel();
    RunOnReader([](TagSession& session) { session.reader->Disconnect(); }, [this] { Destroy(); });
}

void CMainFrame::OnPageChanged(wxAuiNotebookEvent&) {
    BuildLaterPages();
    const int selection = m_notebook->GetSelection();
    if (selection == m_notebook->GetPageIndex(m_panelInventory))
        ResetInventoryDisplay();
    if (selection == m_notebook->GetPageIndex(m_panelMeasurement)) {
        ResetMonitorData();
        if (m_history)
            m_history->RefreshSessions(); // sessions another program stored meanwhile
    }
}

void CMainFrame::OnTimer(wxTimerEvent& event) {
    if (m_closing)
        return;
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

// Inventory page

void CMainFrame::OnButtonInventory(wxCommandEvent&) {
    if (!m_buttonInventory->IsEnabled())
        return; // a disabled operation waits, however the event came
    m_inventoryChain = true;
    RunOnReader(
        [this](TagSession& session) { InventoryOperation(*session.reader, m_inventoryView).SwitchFieldOn(); },
        [this] { m_timerInventory.StartOnce(kInventoryDelayMs); });
}

void CMainFrame::ResetInventoryDisplay() {
    InventoryPagePoster::Clear(InventoryControls());
}

void CMainFrame::RunInventory() {
    const bool continuous = m_checkBoxContinuousInventory->GetValue();
    RunOnReader(
        [this, continuous](TagSession& session) {
            InventoryOperation(*session.reader, m_inventoryView).Run(continuous);
        },
        [this] {
            // Read again: clearing the box during a run ends the chain after it.
            if (m_checkBoxContinuousInventory->GetValue()) {
                m_timerInventory.StartOnce(kInventoryDelayMs);
            } else {
                m_timerInventory.Stop();
                m_inventoryChain = false;
            }
        });
}

void CMainFrame::OnButtonReaderDefault(wxCommandEvent&) {
    if (!m_buttonReaderDefault->IsEnabled())
        return; // a disabled operation waits, however the event came
    RunOnReader(
        [this](TagSession& session) { InventoryOperation(*session.reader, m_inventoryView).ResetReader(); });
}

// Measurement page

void CMainFrame::OnButtonConfigureTag(wxCommandEvent&) {
    if (!m_buttonConfigureTag->IsEnabled())
        return; // a disabled operation waits, however the event came
    if (!m_connected) {
        m_textCtrlStatus->SetValue(kNoReaderText);
        return;
    }
    auto configured = std::make_shared<bool>(false);
    RunOnReader(
        [this, configured](TagSession& session) {
            *configured = TagConfiguration(*session.reader, session.results, *m_measurementView).Run();
        },
        [this, configured] {
            if (!*configured)
                return;
            // A measurement needs the field switched on again with "RF On".
            m_startWanted = false;
            m_checkBoxContinuous->SetValue(false);
        });
}

void CMainFrame::OnButtonRf(wxCommandEvent&) {
    if (!m_buttonRf->IsEnabled())
        return; // a disabled operation waits, however the event came
    m_textCtrlTemperature->Clear();
    if (!m_connected) {
        m_textCtrlStatus->SetValue(kNoReaderText);
        return;
    }
    if (m_rfOn) {
        m_rfOn = false;
        RunOnReader(
            [this](TagSession& session) {
                MeasurementOperation(*session.reader, session.results, *m_measurementView).SwitchFieldOff();
            },
            [this] {
                m_startWanted = false;
                m_checkBoxContinuous->SetValue(false);
            });
        // Pending measurement timers keep running; a pending start switches the field on again.
        return;
    }
    m_rfOn = true;
    m_checkBoxContinuousInventory->SetValue(false); // ends a continuous inventory
    RunOnReader(
        [this](TagSession& session) {
            MeasurementOperation(*session.reader, session.results, *m_measurementView).SwitchFieldOn();
        },
        [this] { m_startWanted = true; });
}

void CMainFrame::OnButtonStartMeasurement(wxCommandEvent&) {
    if (!m_buttonStartMeasurement->IsEnabled())
        return; // a disabled operation waits, however the event came
    m_measurementHeld = true;
    RunOnReader(
        [this](TagSession& session) {
            MeasurementOperation(*session.reader, session.results, *m_measurementView).PowerField();
        },
        [this] { m_timerMeasureStart.StartOnce(MeasurementOperation::kStartDelayMs); });
}

void CMainFrame::StartMeasurement() {
    if (!m_connected) {
        m_textCtrlStatus->SetValue(kNoReaderText);
        m_measurementHeld = false;
        UpdateControls();
        return;
    }
    m_measurementHeld = true;
    m_startWanted = false;
    m_loadTimeMs = MeasurementTiming::LoadTimeMs(ToAnsi(m_textCtrlLoadTime->GetValue()));
    auto started = std::make_shared<bool>(false);
    RunOnReader(
        [this, started](TagSession& session) {
            *started = MeasurementOperation(*session.reader, session.results, *m_measurementView).Start();
        },
        [this, started] {
            if (*started)
                return;
            m_startWanted = true;
            m_measurementHeld = m_timerMeasureStart.IsRunning() || m_timerMeasureStop.IsRunning();
        });
}

void CMainFrame::StopAndReadMeasurement() {
    const int loadTimeMs = m_loadTimeMs;
    RunOnReader(
        [this, loadTimeMs](TagSession& session) {
            MeasurementOperation(*session.reader, session.results, *m_measurementView)
                .StopAndRead(loadTimeMs);
        },
        [this] { m_measurementHeld = m_timerMeasureStart.IsRunning() || m_timerMeasureStop.IsRunning(); });
}

void CMainFrame::ResetMonitorData() {
    m_worker->Post([](TagSession& session) { session.results.ClearImages(); });
    m_textCtrlStatus->Clear();
}

void CMainFrame::StoreMeasurement(const MeasurementResult& result) {
    const DataStatus stored = m_history->Add(result, FromAnsi(m_readerName.c_str()).utf8_string());
    // The measurement shows on the page either way; the status line tells why it was not kept.
    ShowDataMessage(stored ? wxString() : FromData(stored.Message()));
}

void CMainFrame::OnSessionChoice(wxCommandEvent&) {
    const DataStatus shown = m_history->ShowSelectedSession();
    ShowDataMessage(shown ? wxString() : FromData(shown.Message()));
}

void CMainFrame::OnExportMeasurements(wxCommandEvent&) {
    BuildLaterPages(); // the history lives on the measurement page
    const FilePrompts::SaveChoice choice =
        m_prompts->ChooseSavePath(this, "Export Measurements", "measurements.csv",
                                  "CSV, the session shown in the plot (*.csv)|*.csv|"
                                  "CSV, all sessions (*.csv)|*.csv");
    if (choice.path.empty())
        return;
    const auto scope =
        choice.filter == 1 ? MeasurementHistory::Scope::AllSessions : MeasurementHistory::Scope::ShownSession;
    const std::string path = ToFileName(choice.path);
    if (WriteAsked(choice.path, "Export Measurements",
                   [&](bool overwrite) { return m_history->Export(scope, path, overwrite); }))
        ShowDataMessage("Measurements exported to " + choice.path);
}

void CMainFrame::ShowDataMessage(const wxString& message) {
    SetStatusText(message, kStatusFieldData);
    m_statusBar->SetToolTip(message);
}

bool CMainFrame::WriteAsked(const wxString& path, const wxString& title,
                            const std::function<DataStatus(bool)>& write) {
    DataStatus status = write(false);
    if (status.Error() == DataError::Exists) {
        if (!m_prompts->ConfirmReplace(this, path)) {
            ShowDataMessage(path + " kept as it was");
            return false;
        }
        status = write(true);
    }
    if (!status) {
        ShowDataMessage(FromData(status.Message()));
        m_prompts->ShowError(this, title, FromData(status.Message()));
        return false;
    }
    return true;
}

// Results page

void CMainFrame::OnButtonGetResults(wxCommandEvent&) {
    if (!m_buttonGetResults->IsEnabled())
        return; // a disabled operation waits, however the event came
    const bool connected = m_connected;
    RunOnReader([this, connected](TagSession& session) {
        MonitorReadout(*session.reader, session.results, *m_resultsView).Run(connected, std::time(nullptr));
    });
}
