/*
 * Runs the reader's operations as jobs on the worker thread and carries their results back to the
 * window. RunOnReader and Reconnect go through RunJob, which counts the job, opens the reader
 * again first when given a name, runs the job with the TagSession and posts a completion through
 * the mailbox. m_connected stays true while a reader is lost; m_readerLost is what makes the next
 * RunOnReader reopen it by m_stableName.
 */
#include "CMainFrame.h"

#include "CConnectDialog.h"
#include "CStatusBar.h"
#include "InventoryPage.h"
#include "MeasurementPage.h"
#include "PageViews.h"
#include "ReaderConnection.h"
#include "ReaderType.h"
#include "SerialPorts.h"
#include "TextConv.h"

#include <wx/menu.h>
#include <wx/toolbar.h>

// The window's side of the reader: its jobs on the reader thread, connecting, and a reader lost and
// opened again.

bool CMainFrame::IsReaderBusy() const {
    // The job count can be zero while a continuous inventory goes on or a measurement holds the
    // reader, so both are asked as well.
    return m_jobsRunning > 0 || m_inventory->ChainRunning() || m_measurement->Held();
}

void CMainFrame::RunOnReader(ReaderWorker::Job job, std::function<void()> done, wxTextCtrl* report) {
    RunJob(std::move(job), std::move(done), report, m_readerLost ? m_stableName : std::string());
}

// Goes around RunJob: the job is not counted as busy, reopens no lost reader and has no
// completion.
void CMainFrame::PostToReader(ReaderWorker::Job job) {
    m_worker->Post(std::move(job));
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
        // When reopening fails the job is skipped, but the completion is still posted, so the
        // count goes down and done runs.
        const bool run = reopen.empty() || reopened.found;
        if (run)
            job(session);
        const bool lost = run && session.reader->IsLinkLost();
        const bool fieldOn = session.reader->FieldOn();
        mailbox->Post([this, done, report, reopen, reopened, lost, fieldOn] {
            // Counted down before done runs, so done no longer sees its own job as keeping the
            // reader busy.
            --m_jobsRunning;
            if (!reopen.empty() && reopened.found) {
                ReaderConnected(reopened.readerName, reopen);
            } else if (!reopen.empty()) {
                m_lastReason = reopened.reason;
                // When no reader was connected, a failed Reconnect to the remembered one shows its
                // reason but counts nothing as lost.
                m_readerLost = m_connected;
                ShowConnectionState(m_connected);
                if (report != nullptr)
                    report->SetValue(kReaderLostText);
            }
            m_measurement->ShowField(fieldOn);
            if (done)
                done();
            // Comes after done, so the lost text replaces whatever done wrote to the report. After
            // a disconnect m_connected is false and a broken link is no longer news.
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

void CMainFrame::ReaderLost(wxTextCtrl* report) {
    m_readerLost = true;
    m_inventory->StopChain();
    m_measurement->StopAll();
    if (report != nullptr)
        report->SetValue(kReaderLostText);
    ShowConnectionState(true);
}

void CMainFrame::ShowConnectionState(bool connected) {
    m_menus.connect->Check(connected);
    m_menus.ShowToolOn(MainMenus::kToolConnect, connected);
    m_connected = connected;
    SetStatusText(ReaderStatusText(), CStatusBar::kFieldReader);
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
    // With the name R, the place COM3 and the reason "timeout" this gives "R lost on COM3: timeout
    // - Reconnect: Ctrl+R"; CStatusBar::KeptEnd looks for that " - ".
    return m_readerLost ? text + reason + " - Reconnect: Ctrl+R" : text;
}

void CMainFrame::ConnectClicked() {
    if (!m_menus.connect->IsEnabled()) {
        ShowConnectionState(m_connected); // the check mark the click flipped goes back
        return;
    }
    m_lastReason.clear();
    if (m_connected) {
        // Cleared first, or RunOnReader would open the lost reader again just to disconnect it.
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
