#include "CMainFrame.h"

#include "CAboutDialog.h"
#include "CBankView.h"
#include "CConnectDialog.h"
#include "CConsole.h"
#include "CHistoryDialog.h"
#include "CStatusBar.h"
#include "CTagSetupDialog.h"
#include "CTimePlot.h"
#include "InventoryOperation.h"
#include "IsoTime.h"
#include "MeasurementHistory.h"
#include "MeasurementOperation.h"
#include "MeasurementTiming.h"
#include "MonitorReadout.h"
#include "MonitorReport.h"
#include "Pictures.h"
#include "ProgramInfo.h"
#include "ReaderConnection.h"
#include "ReaderType.h"
#include "ReportFile.h"
#include "SamplesCsv.h"
#include "SaveNames.h"
#include "SerialPorts.h"
#include "TagConfiguration.h"
#include "TagImage.h"
#include "TextConv.h"
#include "dravlink.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#ifndef __WXMSW__
#include <sys/utsname.h>
#endif
#include <wx/filename.h>
#include <wx/utils.h>

namespace {

constexpr int kStatusFieldReader = 0;
constexpr int kStatusFieldSystem = 1;
constexpr int kStatusFieldData = 2;
constexpr int kDefaultIntervalSeconds = 10;
constexpr int kDefaultLoadTimeSeconds = 3;
constexpr int kInventoryDelayMs = 100;
const char* const kNoReaderText = "No Reader connected";
const char* const kImageWildcard = "Tag images (*.img)|*.img|All files (*)|*";

const wxColour kTemperatureColour(30, 90, 180);
const wxColour kXColour(20, 150, 80);
const wxColour kYColour(150, 90, 20);
const wxColour kOutbandColour(120, 40, 160);
const wxColour kInterruptColour(220, 120, 0);
const wxColour kHighLimitColour(200, 30, 30);
const wxColour kLowLimitColour(30, 140, 200);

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

// The data module speaks UTF-8; a file name that is not falls back to the system's encoding.
wxString FromData(const std::string& text) {
    const wxString converted = wxString::FromUTF8(text);
    return converted.empty() && !text.empty() ? wxString(text.c_str(), wxConvLibc) : converted;
}

std::string ToFileName(const wxString& path) {
    return std::string(path.mb_str(*wxConvFileName)); // fn_str() is wide on Windows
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
    SetTitle(wxString::Format("%s %s", kProgramName, kProgramVersion));
    // Menu and tool help must never overwrite the reader name.
    SetStatusBarPane(-1);
    SetStatusText(OsDescription(), kStatusFieldSystem);

    ShowConnectionState(false);
    ShowConsole(false);
    Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this);
    m_statusBar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { FitStatusFields(); });
    });
    // Each field's whole text as the tooltip of the field under the pointer.
    m_statusBar->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        event.Skip();
        for (int field = 0; field < m_statusBar->GetFieldsCount(); ++field) {
            wxRect rect;
            if (m_statusBar->GetFieldRect(field, rect) && rect.Contains(event.GetPosition())) {
                const wxString text = m_statusBar->GetStatusText(field);
                if (m_statusBar->GetToolTipText() != text)
                    m_statusBar->SetToolTip(text);
                return;
            }
        }
    });
    m_menuItemReconnectAtStart->Check(m_memory.ReconnectAtStart());
    UpdateControls();
    if (m_memory.ReconnectAtStart() && !m_memory.LastReader().empty())
        CallAfter(&CMainFrame::Reconnect);
}

void CMainFrame::OnLaterPagesBuilt() {
    // The window manager takes the icons whenever they come; drawn from their pictures, they cost start-up.
    SetIcons(AppIcons());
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
                         },
                         // A measurement's readout writes its step over the report.
                         [this] { ClearResults(); }});
    m_resultsView = std::make_unique<ResultsPagePoster>(
        m_mailbox, m_gaugeResults, m_textCtrlResults, m_textCtrlStatus,
        [this](const MonitorResults& results) {
            // The report as the readout wrote it into the text box.
            ShowResults(results, WriteMonitorReport(results, m_readoutTime));
        });
    ShowField(m_rfOn);
    SetFieldDefaults();
    UpdateControls();

    m_plotSamples->SetAxisTitles(wxString::FromUTF8("Temperature [\xC2\xB0"
                                                    "C]"),
                                 "Sensor [pF]");
    m_plotSamples->SetEmptyText("No samples: read the tag or open a tag image");
    ClearResults();

    m_history = std::make_unique<MeasurementHistory>(m_choiceSession, m_plotHistory);
    m_plotHistory->SetSaveHandler([this] { SavePlot(m_plotHistory, "measurements"); });
    m_plotSamples->SetSaveHandler([this] { SavePlot(m_plotSamples, "samples"); });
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
        m_console = new CConsole(this, this, m_memory.ConsoleLines());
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

void CMainFrame::RunOnReader(ReaderWorker::Job job, std::function<void()> done, wxTextCtrl* report) {
    RunJob(std::move(job), std::move(done), report, m_readerLost ? m_stableName : std::string());
}

void CMainFrame::RunJob(ReaderWorker::Job job, std::function<void()> done, wxTextCtrl* report,
                        const std::string& reopen) {
    ++m_jobsRunning;
    UpdateControls();
    m_worker->Post([this, job = std::move(job), done = std::move(done), report, reopen,
                    mailbox = m_mailbox](TagSession& session) {
        ConnectOutcome reopened;
        if (!reopen.empty()) {
            session.reader->Disconnect();
            reopened = ConnectReader(*session.reader, reopen);
        }
        const bool run = reopen.empty() || reopened.found;
        if (run)
            job(session);
        const bool lost = run && session.reader->IsLinkLost();
        const bool fieldOn = session.reader->fieldOn;
        mailbox->Post([this, done, report, reopen, reopened, lost, fieldOn] {
            --m_jobsRunning;
            if (!reopen.empty() && reopened.found) {
                ReaderConnected(reopened.readerName, reopen);
            } else if (!reopen.empty()) {
                m_lastReason = reopened.reason;
                m_readerLost = m_connected;
                ShowConnectionState(m_connected);
                if (report != nullptr)
                    report->SetValue(kReaderLostText);
            }
            ShowField(fieldOn);
            if (done)
                done();
            if (lost && m_connected)
                ReaderLost(report);
            UpdateControls();
        });
    });
}

void CMainFrame::Reconnect() {
    const std::string name = m_stableName.empty() ? m_memory.LastReader() : m_stableName;
    if (name.empty() || IsReaderBusy() || m_closing)
        return;
    RunJob([](TagSession&) {}, {}, nullptr, name);
}

void CMainFrame::ReaderConnected(const std::string& readerName, const std::string& linkName) {
    m_readerName = readerName;
    m_linkName = linkName;
    m_stableName = StableName(linkName);
    m_readerLost = false;
    m_lastReason.clear();
    m_memory.SetLastReader(m_stableName);
    ShowConnectionState(true);
}

// Said at once, and nothing goes on by itself: the next operation or Reconnect opens the reader again.
void CMainFrame::ReaderLost(wxTextCtrl* report) {
    m_readerLost = true;
    for (wxTimer* timer : {&m_timerInventory, &m_timerMeasureStart, &m_timerMeasureStop})
        timer->Stop();
    m_checkBoxContinuousInventory->SetValue(false);
    m_inventoryChain = false;
    m_measurementHeld = false;
    m_startWanted = false;
    if (report != nullptr)
        report->SetValue(kReaderLostText);
    ShowConnectionState(true);
}

void CMainFrame::ShowField(bool on) {
    m_rfOn = on;
    if (LaterPagesBuilt())
        m_buttonRf->SetLabel(on ? "RF Off" : "RF On");
}

void CMainFrame::UpdateControls() {
    const bool running = m_jobsRunning > 0 || m_closing;
    const bool idle = !running && !m_inventoryChain && !m_measurementHeld;
    m_buttonInventory->Enable(m_connected && idle);
    m_buttonReaderDefault->Enable(m_connected && idle);
    m_menuItemConnect->Enable(idle);
    m_toolBar->EnableTool(ID_TOOL_CONNECT, idle);
    m_menuItemReconnect->Enable(idle && (!m_stableName.empty() || !m_memory.LastReader().empty()));
    m_menuItemInventory->Enable(m_buttonInventory->IsEnabled());
    // The other pages' items wait for their buttons.
    m_menuItemStartMeasurement->Enable(false);
    m_menuItemGetResults->Enable(false);
    m_menuItemTagSetup->Enable(false);
    if (!LaterPagesBuilt())
        return;
    m_buttonConfigureTag->Enable(idle);
    m_buttonTagSetup->Enable(m_connected && idle);
    m_menuItemTagSetup->Enable(m_buttonTagSetup->IsEnabled());
    // "RF On" also ends a continuous inventory: it waits for the running tick.
    m_buttonRf->Enable(!m_closing && !m_measurementHeld && (!running || m_inventoryChain));
    m_buttonStartMeasurement->Enable(m_startWanted && idle);
    m_buttonGetResults->Enable(idle);
    m_menuItemStartMeasurement->Enable(m_buttonStartMeasurement->IsEnabled());
    m_menuItemGetResults->Enable(m_buttonGetResults->IsEnabled());
    // The files follow the report shown; an opened image would write over a readout's text.
    for (wxButton* button : {m_buttonSaveReport, m_buttonExportSamples, m_buttonSaveImage})
        button->Enable(m_shown.valid && !running);
    m_buttonOpenImage->Enable(!running);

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
    m_connected = connected;
    SetStatusText(ReaderStatusText(), kStatusFieldReader);
    UpdateControls();
}

wxString CMainFrame::ReaderStatusText() const {
    wxString reason = m_lastReason.empty() ? wxString() : ": " + wxString::FromUTF8(m_lastReason);
    if (!m_connected)
        return FromAnsi(readerTypeTable[0].name) + reason;
    wxString text = FromAnsi(m_readerName);
    if (!m_linkName.empty())
        text += (m_readerLost ? " lost on " : " on ") + wxString::FromUTF8(DescribePlace(m_linkName));
    else if (m_readerLost)
        text += " lost";
    return m_readerLost ? text + reason + " - Reconnect: Ctrl+R" : text;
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
    m_lastReason.clear();
    if (m_connected) {
        m_readerLost = false;
        RunOnReader([](TagSession& session) { session.reader->Disconnect(); });
        ShowConnectionState(false);
        return;
    }
    CConnectDialog dialog(this, *m_worker, m_memory.LastReader());
    if (dialog.ShowModal() == wxID_OK) {
        ReaderConnected(dialog.ReaderName(), dialog.LinkName());
    } else {
        ShowConnectionState(false);
    }
}

void CMainFrame::OnReconnect(wxCommandEvent&) {
    if (m_menuItemReconnect->IsEnabled())
        Reconnect();
}

void CMainFrame::OnReconnectAtStart(wxCommandEvent& event) {
    m_memory.SetReconnectAtStart(event.IsChecked());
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
    RunJob([](TagSession& session) { session.reader->Disconnect(); },
           [this] {
               StoreWaitingMeasurements();
               Destroy();
           },
           nullptr, {});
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
        [this] { m_timerInventory.StartOnce(kInventoryDelayMs); }, m_textCtrlUid);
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
        },
        m_textCtrlUid);
}

void CMainFrame::OnButtonReaderDefault(wxCommandEvent&) {
    if (!m_buttonReaderDefault->IsEnabled())
        return; // a disabled operation waits, however the event came
    RunOnReader(
        [this](TagSession& session) { InventoryOperation(*session.reader, m_inventoryView).ResetReader(); },
        {}, m_textCtrlUid);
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
            TagConfiguration configuration(*session.reader, session.results, *m_measurementView);
            if (session.setupLimits)
                configuration.UseLimitsFromSetup(session.setupLimits->first, session.setupLimits->second);
            *configured = configuration.Run();
        },
        [this, configured] {
            if (!*configured)
                return;
            // A measurement needs the field switched on again with "RF On".
            m_startWanted = false;
            m_checkBoxContinuous->SetValue(false);
        },
        m_textCtrlStatus);
}

std::unique_ptr<CTagSetupDialog> CMainFrame::NewTagSetupDialog() {
    return std::make_unique<CTagSetupDialog>(
        this,
        [this](ReaderWorker::Job job, std::function<void()> done) {
            RunOnReader(std::move(job), std::move(done));
        },
        m_connected);
}

void CMainFrame::OnButtonTagSetup(wxCommandEvent&) {
    if (!LaterPagesBuilt() || !m_buttonTagSetup->IsEnabled())
        return; // a disabled operation waits, however the event came (its menu item too)
    std::unique_ptr<CTagSetupDialog> dialog = NewTagSetupDialog();
    dialog->ReadTag();
    dialog->ShowModal();
    if (const auto limits = dialog->TagLimits())
        m_history->SetLimits(limits->first, limits->second);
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
            },
            m_textCtrlStatus);
        // Pending measurement timers keep running; a pending start switches the field on again.
        return;
    }
    m_rfOn = true;
    m_checkBoxContinuousInventory->SetValue(false); // ends a continuous inventory
    RunOnReader(
        [this](TagSession& session) {
            MeasurementOperation(*session.reader, session.results, *m_measurementView).SwitchFieldOn();
        },
        [this] { m_startWanted = true; }, m_textCtrlStatus);
}

void CMainFrame::OnButtonStartMeasurement(wxCommandEvent&) {
    if (!LaterPagesBuilt() || !m_buttonStartMeasurement->IsEnabled())
        return; // a disabled operation waits, however the event came (its menu item too)
    m_measurementHeld = true;
    RunOnReader(
        [this](TagSession& session) {
            MeasurementOperation(*session.reader, session.results, *m_measurementView).PowerField();
        },
        [this] { m_timerMeasureStart.StartOnce(MeasurementOperation::kStartDelayMs); }, m_textCtrlStatus);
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
        },
        m_textCtrlStatus);
}

void CMainFrame::StopAndReadMeasurement() {
    const int loadTimeMs = m_loadTimeMs;
    RunOnReader(
        [this, loadTimeMs](TagSession& session) {
            MeasurementOperation(*session.reader, session.results, *m_measurementView)
                .StopAndRead(loadTimeMs);
        },
        [this] { m_measurementHeld = m_timerMeasureStart.IsRunning() || m_timerMeasureStop.IsRunning(); },
        m_textCtrlStatus);
}

void CMainFrame::ResetMonitorData() {
    m_worker->Post([](TagSession& session) { session.results.ClearImages(); });
    m_textCtrlStatus->Clear();
}

void CMainFrame::StoreMeasurement(const MeasurementResult& result) {
    const StoreBacklog::Outcome stored = m_history->Add(result, FromAnsi(m_readerName.c_str()).utf8_string());
    // The measurement shows on the page either way; the status line tells that storing is behind, why,
    // and when it caught up.
    m_storedLate += stored.late.size();
    const StoreBacklog& backlog = m_history->Backlog();
    wxString message;
    if (backlog.Waiting() > 0) {
        message = wxString::Format("Storing is behind: %zu measurement%s waiting to be stored. ",
                                   backlog.Waiting(), backlog.Waiting() == 1 ? "" : "s") +
                  FromData(stored.status.Message());
    } else if (stored.caughtUp) {
        message = wxString::Format("Storing caught up: %zu measurement%s stored late in ", m_storedLate,
                                   m_storedLate == 1 ? "" : "s") +
                  FromData(backlog.Path());
        m_storedLate = 0;
    } else if (!stored.status) {
        message = FromData(stored.status.Message());
    }
    if (backlog.Lost() > 0)
        message += wxString::Format(" %zu measurement%s lost (more than %zu waiting).", backlog.Lost(),
                                    backlog.Lost() == 1 ? "" : "s", backlog.Capacity());
    ShowDataMessage(message);
}

// The last chance for measurements that wait; what still cannot be stored is lost, and said so.
void CMainFrame::StoreWaitingMeasurements() {
    if (!m_history)
        return;
    const StoreBacklog& backlog = m_history->Backlog();
    StoreBacklog::Outcome last;
    if (backlog.Waiting() > 0)
        last = m_history->Flush();
    const size_t lost = backlog.Waiting() + backlog.Lost();
    if (lost == 0)
        return;
    wxString message =
        wxString::Format("%zu measurement%s could not be stored in ", lost, lost == 1 ? "" : "s") +
        FromData(backlog.Path()) + (lost == 1 ? " and is lost." : " and are lost.");
    if (!last.status)
        message += "\n\n" + FromData(last.status.Message());
    m_prompts->ShowError(this, "Measurements Lost", message);
}

void CMainFrame::OnSessionChoice(wxCommandEvent&) {
    const DataStatus shown = m_history->ShowSelectedSession();
    ShowDataMessage(shown ? wxString() : FromData(shown.Message()));
}

void CMainFrame::OnExportMeasurements(wxCommandEvent&) {
    BuildLaterPages(); // the history lives on the measurement page
    const wxString path =
        SaveAsked("Export Measurements", SuggestedName("measurements", "csv"),
                  "CSV, the session shown in the plot (*.csv)|*.csv|CSV, all sessions (*.csv)|*.csv",
                  [&](const std::string& file, int filter, bool overwrite) {
                      return m_history->Export(filter == 1 ? MeasurementHistory::Scope::AllSessions
                                                           : MeasurementHistory::Scope::ShownSession,
                                               file, overwrite);
                  });
    if (!path.empty())
        ShowDataMessage("Measurements exported to " + path);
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
    SetStatusText(message, kStatusFieldData);
}

void CMainFrame::SetStatusText(const wxString& text, int number) {
    wxMainFrame::SetStatusText(text, number);
    FitStatusFields();
}

void CMainFrame::FitStatusFields() {
    if (m_statusBar == nullptr || m_statusBar->GetFieldsCount() != 3)
        return;
    static constexpr int kPadding = 16; // the field's border and a little air
    static constexpr int kMinimum = 60;
    const int room = std::max(3 * kMinimum, m_statusBar->GetClientSize().x - kPadding);
    int wanted[3];
    for (int field = 0; field < 3; ++field)
        wanted[field] =
            std::max(kMinimum, m_statusBar->GetTextExtent(m_statusBar->GetStatusText(field)).x + kPadding);
    int widths[3] = {wanted[0], wanted[1], wanted[2]};
    const int total = wanted[0] + wanted[1] + wanted[2];
    if (total <= room) {
        widths[kStatusFieldSystem] += room - total; // the rest of the bar, after the texts that matter
    } else {
        // A cut text keeps its end (a lost reader's hint, a file name) and the start that says what it is.
        static constexpr int kHead = 240;
        auto floorOf = [this](int field) {
            const wxString text = m_statusBar->GetStatusText(field);
            return std::max(kMinimum,
                            std::min(m_statusBar->GetTextExtent(text).x,
                                     m_statusBar->GetTextExtent(CStatusBar::KeptEnd(text)).x + kHead) +
                                kPadding);
        };
        const int reader = wanted[kStatusFieldReader];
        const int data = wanted[kStatusFieldData];
        int readerFloor = floorOf(kStatusFieldReader);
        int dataFloor = floorOf(kStatusFieldData);
        // The system field gives way first, down to a little.
        widths[kStatusFieldSystem] =
            std::min({wanted[kStatusFieldSystem], std::max(kMinimum, room / 6),
                      std::max(kMinimum, room - std::min(reader, readerFloor) - std::min(data, dataFloor))});
        const int rest = room - widths[kStatusFieldSystem];
        if (reader + data <= rest) {
            widths[kStatusFieldReader] = reader;
            widths[kStatusFieldData] = rest - reader;
        } else {
            if (readerFloor + dataFloor > rest) {
                // Not even that: the reader's hint first.
                readerFloor = std::min(readerFloor, rest - kMinimum);
                dataFloor = rest - readerFloor;
            }
            const int spare = rest - readerFloor - dataFloor;
            const int readerMore = reader - readerFloor;
            const int dataMore = std::max(0, data - dataFloor);
            const int readerShare =
                readerMore + dataMore > 0
                    ? static_cast<int>(static_cast<long long>(spare) * std::max(0, readerMore) /
                                       (std::max(0, readerMore) + dataMore))
                    : spare / 2;
            widths[kStatusFieldReader] = readerFloor + readerShare;
            widths[kStatusFieldData] = rest - widths[kStatusFieldReader];
        }
    }
    int current[3];
    for (int field = 0; field < 3; ++field)
        current[field] = m_statusBar->GetStatusWidth(field);
    if (!std::equal(std::begin(widths), std::end(widths), std::begin(current)))
        m_statusBar->SetStatusWidths(3, widths);
}

wxString CMainFrame::SaveAsked(const wxString& title, const wxString& name, const wxString& wildcard,
                               const std::function<DataStatus(const std::string&, int, bool)>& write) {
    for (;;) {
        const FilePrompts::SaveChoice choice = m_prompts->ChooseSavePath(this, title, name, wildcard);
        if (choice.path.empty())
            return {};
        const std::string path = ToFileName(choice.path);
        DataStatus status = write(path, choice.filter, false);
        if (status.Error() == DataError::Exists) {
            // "No" is a wish for another name: the dialog again.
            if (!m_prompts->ConfirmReplace(this, choice.path))
                continue;
            status = write(path, choice.filter, true);
        }
        if (!status) {
            ShowDataMessage(FromData(status.Message()));
            m_prompts->ShowError(this, title, FromData(status.Message()));
            return {};
        }
        return choice.path;
    }
}

wxString CMainFrame::SuggestedName(const std::string& what, const std::string& extension) const {
    // The shown tag's UID as its 16 hex digits, when a readout or image is shown.
    std::string uid;
    if (m_shown.valid) {
        for (const char c : m_shown.results.uidText) {
            if (std::isxdigit(static_cast<unsigned char>(c)))
                uid += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return wxString::FromUTF8(
        SaveNames::Suggested(uid.size() == 16 ? uid : std::string(), std::time(nullptr), what, extension));
}

// Results page

void CMainFrame::OnButtonGetResults(wxCommandEvent&) {
    if (!LaterPagesBuilt() || !m_buttonGetResults->IsEnabled())
        return; // a disabled operation waits, however the event came (its menu item too)
    const bool connected = m_connected;
    m_readoutTime = std::time(nullptr);
    ClearResults();
    RunOnReader(
        [this, connected, now = m_readoutTime](TagSession& session) {
            MonitorReadout(*session.reader, session.results, *m_resultsView).Run(connected, now);
        },
        {}, m_textCtrlResults);
}

void CMainFrame::ClearResults() {
    m_shown = ShownResults();
    m_plotSamples->SetSeries({});
    m_plotSamples->SetLevels({});
    m_plotSamples->SetNumberAxis({});
    m_listSummary->DeleteAllItems();
    FitSummaryColumns();
    m_listBanks->Clear();
    UpdateControls();
}

void CMainFrame::ShowResults(const MonitorResults& results, const std::string& report) {
    m_shown.valid = true;
    m_shown.results = results;
    m_shown.report = report;
    m_shown.series = ComputeMonitorSeries(results);
    m_shown.summary = SummarizeMonitor(results, m_shown.series);

    using Series = CTimePlot::Series;
    Series temperature{"Temperature", kTemperatureColour, CTimePlot::Axis::Left, CTimePlot::Style::Line, {}};
    Series outband{"Outband", kOutbandColour, CTimePlot::Axis::Left, CTimePlot::Style::Dots, {}};
    Series x{"X [pF]", kXColour, CTimePlot::Axis::Right, CTimePlot::Style::Line, {}};
    Series y{"Y [pF]", kYColour, CTimePlot::Axis::Right, CTimePlot::Style::Line, {}};
    Series interrupts{"Interrupt", kInterruptColour, CTimePlot::Axis::Left, CTimePlot::Style::Events, {}};
    // Rows the tag dated at 1970 (no start date or no interval) are drawn over their number instead, the
    // report's Nbr.
    const bool timesSet = m_shown.series.TimesSet();
    m_plotSamples->SetNumberAxis(
        timesSet ? wxString()
                 : wxString::FromUTF8(std::string("Sample number: the tag's sample times are ") +
                                      SampleTimesNote(m_shown.series.times)));
    double number = 0.0;
    for (const MonitorSample& sample : m_shown.series.samples) {
        ++number;
        const double t = timesSet ? sample.Seconds() : number;
        if (sample.kind == MonitorSample::Kind::Interrupt) {
            interrupts.points.push_back({t, 0.0, true});
            continue;
        }
        if (sample.hasTemperature)
            (sample.kind == MonitorSample::Kind::Outband ? outband : temperature)
                .points.push_back({t, sample.celsius, false});
        if (sample.hasX)
            x.points.push_back({t, sample.xPicofarad, false});
        if (sample.hasY)
            y.points.push_back({t, sample.yPicofarad, false});
    }
    // Outband samples come with their time index, not in time order; the plot wants them sorted.
    for (Series* series : {&temperature, &outband, &x, &y, &interrupts})
        std::stable_sort(series->points.begin(), series->points.end(),
                         [](const PlotPoint& a, const PlotPoint& b) { return a.x < b.x; });
    std::vector<Series> shown;
    for (Series* series : {&temperature, &outband, &x, &y, &interrupts}) {
        if (!series->points.empty())
            shown.push_back(std::move(*series));
    }
    m_plotSamples->SetSeries(std::move(shown));
    if (m_shown.summary.count > 0 && m_shown.summary.limitsSet) {
        m_plotSamples->SetLevels({{"High limit", results.tempLimitHigh, kHighLimitColour},
                                  {"Low limit", results.tempLimitLow, kLowLimitColour}});
        if (m_history)
            m_history->SetLimits(results.tempLimitHigh, results.tempLimitLow);
    } else {
        m_plotSamples->SetLevels({});
    }

    m_listSummary->DeleteAllItems();
    for (const auto& [quantity, value] : SummaryLines(m_shown.summary)) {
        const long row =
            m_listSummary->InsertItem(m_listSummary->GetItemCount(), wxString::FromUTF8(quantity));
        m_listSummary->SetItem(row, 1, wxString::FromUTF8(IsoTime::Spaced(value)));
    }
    FitSummaryColumns();
    m_listBanks->Show(results);
    UpdateControls();
}

void CMainFrame::FitSummaryColumns() {
    // Each column as wide as the widest of its texts, its header and a typical long entry, so neither a
    // short summary (an all-zero image) nor a large desktop font cuts a column.
    const wxString typical[] = {"Time above high limit", wxString::FromUTF8("-28.50 \xC2\xB0"
                                                                            "C")};
    constexpr int kMargin = 16; // the list's own padding around a cell's text, and some air
    for (int column = 0; column < 2; ++column) {
        int width = m_listSummary->GetTextExtent(typical[column]).x + kMargin;
        for (const int size : {wxLIST_AUTOSIZE, wxLIST_AUTOSIZE_USEHEADER}) {
            m_listSummary->SetColumnWidth(column, size);
            width = std::max(width, m_listSummary->GetColumnWidth(column));
        }
        for (long row = 0; row < m_listSummary->GetItemCount(); ++row)
            width = std::max(width, m_listSummary->GetTextExtent(m_listSummary->GetItemText(row, column)).x +
                                        kMargin);
        m_listSummary->SetColumnWidth(column, width);
    }
}

void CMainFrame::OnButtonSaveReport(wxCommandEvent&) {
    if (!m_buttonSaveReport->IsEnabled())
        return;
#ifdef __WXMSW__
    // Windows' own editors and spreadsheets read Windows-1252 with CR LF: the first, preselected type there.
    const wxString wildcard = "Text, Windows-1252 as read (*.txt)|*.txt|Text, UTF-8 (*.txt)|*.txt";
    const ReportFile::Encoding encodings[] = {ReportFile::Encoding::Windows1252, ReportFile::Encoding::Utf8};
#else
    const wxString wildcard = "Text, UTF-8 (*.txt)|*.txt|Text, Windows-1252 as read (*.txt)|*.txt";
    const ReportFile::Encoding encodings[] = {ReportFile::Encoding::Utf8, ReportFile::Encoding::Windows1252};
#endif
    const wxString path = SaveAsked("Save Report", SuggestedName("report", "txt"), wildcard,
                                    [&](const std::string& file, int filter, bool overwrite) {
                                        return ReportFile::Save(file, m_shown.report,
                                                                encodings[filter == 1 ? 1 : 0], overwrite);
                                    });
    if (!path.empty())
        ShowDataMessage("Report saved to " + path);
}

void CMainFrame::OnButtonExportSamples(wxCommandEvent&) {
    if (!m_buttonExportSamples->IsEnabled())
        return;
    bool summary = false;
    // An empty time column is explained where the user sees the export done.
    const std::string note = SamplesCsv::TimeNote(m_shown.series);
    const wxString path =
        SaveAsked("Export Samples", SuggestedName("samples", "csv"),
                  "CSV, every sample (*.csv)|*.csv|CSV, the summary (*.csv)|*.csv",
                  [&](const std::string& file, int filter, bool overwrite) {
                      summary = filter == 1;
                      return summary ? SamplesCsv::ExportSummary(m_shown.summary, file, overwrite)
                                     : SamplesCsv::Export(m_shown.series, file, overwrite);
                  });
    if (!path.empty())
        ShowDataMessage((summary ? "Summary exported to " : "Samples exported to ") + path +
                        (summary || note.empty() ? wxString() : "; " + wxString::FromUTF8(note)));
}

void CMainFrame::OnButtonSaveImage(wxCommandEvent&) {
    if (!m_buttonSaveImage->IsEnabled())
        return;
    const TagImage image = TagImage::FromResults(m_shown.results);
    const wxString path =
        SaveAsked("Save Tag Image", SuggestedName("tag", "img"), kImageWildcard,
                  [&](const std::string& file, int, bool overwrite) { return image.Save(file, overwrite); });
    if (!path.empty())
        ShowDataMessage("Tag image saved to " + path);
}

void CMainFrame::OnButtonOpenImage(wxCommandEvent&) {
    if (!m_buttonOpenImage->IsEnabled())
        return;
    const wxString path = m_prompts->ChooseOpenPath(this, "Open Tag Image", kImageWildcard);
    if (path.empty())
        return;
    TagImage image;
    if (const DataStatus loaded = image.Load(ToFileName(path)); !loaded) {
        // The page keeps what it showed.
        ShowDataMessage(FromData(loaded.Message()));
        m_prompts->ShowError(this, "Open Tag Image", FromData(loaded.Message()));
        return;
    }
    MonitorResults results;
    image.LoadInto(results);
    const std::string report = WriteMonitorReport(results, std::time(nullptr));
    m_gaugeResults->SetValue(0);
    m_textCtrlResults->SetValue(FromAnsi(report));
    ShowResults(results, report);
    ShowDataMessage("Tag image " + wxFileName(path).GetFullName() + " opened");
}
