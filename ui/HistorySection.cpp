/*
 * Puts the measurement history on a page: a session chooser, a progress text with its Cancel
 * button, and the plot, all driven by one MeasurementHistory. Build makes the controls and Attach
 * then creates m_history around them, so the two must run in that order, and both before Store,
 * Export or NameRun, which use m_history untested. Measurements go through Store into the
 * history's backlog, and StoreWaiting makes a last try at what is left there. Outcomes go back
 * through the host, as a status message, an error box or both.
 */
#include "HistorySection.h"

#include "CTimePlot.h"
#include "PageLayout.h"
#include "TextConv.h"
#include "WindowFonts.h"

#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

using namespace PageLayout;

namespace {
const wxSize kHistoryPlotSize(640, 260);
} // namespace

HistorySection::HistorySection(wxWindow& page, PageHost& host) : m_page(page), m_host(host) {}

HistorySection::~HistorySection() = default;

void HistorySection::Build(wxSizer* pageSizer) {
    const wxFont small = LabelFont(8, false);
    // The stored measurements of one session over time, below the controls and growing with the window.
    auto* session = new wxBoxSizer(wxHORIZONTAL);
    session->Add(NewLabel(&m_page, "Plot of", small),
                 wxSizerFlags().Align(wxALIGN_CENTER_VERTICAL).Border(wxALL, kBorder));
    m_choiceSession = new wxChoice(&m_page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                   wxDefaultValidator, "sessions");
    m_choiceSession->SetFont(small);
    m_choiceSession->SetToolTip("the measurements of this run, or of an earlier one");
    session->Add(m_choiceSession, wxSizerFlags(1).Align(wxALIGN_CENTER_VERTICAL).Border(wxALL, kBorder));
    // A long read or export of the history says how far it got, and can be cancelled (or Esc).
    m_historyProgress = new wxStaticText(&m_page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                         wxST_NO_AUTORESIZE, "historyProgress");
    m_historyProgress->SetFont(small);
    // Room for the longest text expected, with eight digits of rows; as automatic resizing is off,
    // the row keeps its layout while the count grows.
    m_historyProgress->SetMinSize(
        wxSize(m_page.GetTextExtent("Exporting measurements... 99999999 rows").x, -1));
    session->Add(m_historyProgress, wxSizerFlags().Align(wxALIGN_CENTER_VERTICAL).Border(wxALL, kBorder));
    m_historyCancel = new wxButton(&m_page, wxID_ANY, "Cancel", wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "historyCancel");
    m_historyCancel->SetFont(small);
    session->Add(m_historyCancel, wxSizerFlags().Align(wxALIGN_CENTER_VERTICAL).Border(wxALL, kBorder));
    pageSizer->Add(session, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP, kWideGridBorder));
    m_plotHistory = new CTimePlot(&m_page, "historyPlot", kHistoryPlotSize);
    m_plotHistory->SetFont(small);
    pageSizer->Add(m_plotHistory,
                   wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, kWideGridBorder));

    // The handler uses m_history without a test, so Attach has to run before the user can choose a
    // session.
    m_choiceSession->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_history->ShowSelectedSession(); });
    // The page gets the key before the focused control acts on it. Esc is taken only while
    // progress is shown; otherwise the event is skipped, so that the control or a dialog can still
    // use the key.
    m_page.Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && m_history && m_historyProgress->IsShown())
            m_history->Cancel();
        else
            event.Skip();
    });
}

void HistorySection::Attach() {
    m_history = std::make_unique<MeasurementHistory>(
        m_choiceSession, m_plotHistory,
        MeasurementHistory::Progress{m_historyProgress, m_historyCancel,
                                     [this](const wxString& message) { m_host.ShowDataMessage(message); }});
    m_plotHistory->SetSaveHandler([this] { m_host.SavePlot(m_plotHistory, "measurements"); });
    // A failed open is only reported; m_history stays, so later calls still have an object to work
    // on.
    if (const DataStatus opened = m_history->Open(MeasurementStore::DefaultPath()); !opened)
        m_host.ShowDataMessage(FromDataText(opened.Message()));
}

void HistorySection::Store(const MeasurementResult& result) {
    const StoreBacklog::Outcome stored =
        m_history->Add(result, FromAnsi(m_host.ReaderName().c_str()).utf8_string(), m_host.LinkName());
    // The measurement shows on the page either way; the status line tells that storing is behind, why,
    // and when it caught up.
    m_storedLate += stored.late.size();
    const StoreBacklog& backlog = m_history->Backlog();
    wxString message;
    // At most one of the three messages is chosen. While measurements wait, the reason for a
    // failure is part of the waiting text.
    if (backlog.Waiting() > 0) {
        message = wxString::Format("Storing is behind: %zu measurement%s waiting to be stored. ",
                                   backlog.Waiting(), backlog.Waiting() == 1 ? "" : "s") +
                  FromDataText(stored.status.Message());
    } else if (stored.caughtUp) {
        // The late ones are summed over calls until the backlog is empty: 2 stored late while 1
        // still waits, then that 1 in the next call, are reported as 3.
        message = wxString::Format("Storing caught up: %zu measurement%s stored late in ", m_storedLate,
                                   m_storedLate == 1 ? "" : "s") +
                  FromDataText(backlog.Path());
        m_storedLate = 0;
    } else if (!stored.status) {
        message = FromDataText(stored.status.Message());
    }
    // Appended whatever the case above, so a loss is told even after storing has caught up.
    if (backlog.Lost() > 0)
        message += wxString::Format(" %zu measurement%s lost (more than %zu waiting).", backlog.Lost(),
                                    backlog.Lost() == 1 ? "" : "s", backlog.Capacity());
    // Sent even when empty, which is the case after an ordinary store with nothing waiting or
    // lost.
    m_host.ShowDataMessage(message);
}

void HistorySection::StoreWaiting() {
    if (!m_history)
        return;
    const StoreBacklog& backlog = m_history->Backlog();
    StoreBacklog::Outcome last;
    // With nothing waiting there is no try, and last keeps its default status, so no reason is
    // added to the message below.
    if (backlog.Waiting() > 0)
        last = m_history->Flush();
    // Read after the flush: what still waits now counts as lost, together with what was lost
    // earlier. For example, 2 still waiting and 3 lost before make 5.
    const size_t lost = backlog.Waiting() + backlog.Lost();
    if (lost == 0)
        return;
    wxString message =
        wxString::Format("%zu measurement%s could not be stored in ", lost, lost == 1 ? "" : "s") +
        FromDataText(backlog.Path()) + (lost == 1 ? " and is lost." : " and are lost.");
    if (!last.status)
        message += "\n\n" + FromDataText(last.status.Message());
    m_host.Prompts().ShowError(wxGetTopLevelParent(&m_page), "Measurements Lost", message);
}

void HistorySection::RefreshSessions() {
    if (m_history)
        m_history->RefreshSessions();
}

// Limits given before Attach are dropped, not kept for later.
void HistorySection::ShowLimits(double high, double low) {
    if (m_history)
        m_history->SetLimits(high, low);
}

bool HistorySection::Busy() const {
    return m_history && m_history->Busy();
}

void HistorySection::Export() {
    // Written in the background: the outcome comes later, a failure as the other file commands tell it.
    auto done = [this](const std::string& file, const DataStatus& status, bool cancelled) {
        const wxString path = wxString::FromUTF8(file);
        // Success is tested first, so an export that finished despite a cancel is reported as
        // written.
        if (status) {
            m_host.ShowDataMessage("Measurements exported to " + path);
        } else if (cancelled) {
            m_host.ShowDataMessage("Export to " + path + " cancelled; no file written");
        } else {
            m_host.ShowDataMessage(FromDataText(status.Message()));
            m_host.Prompts().ShowError(wxGetTopLevelParent(&m_page), "Export Measurements",
                                       FromDataText(status.Message()));
        }
    };
    const wxString path =
        m_host.SaveAsked("Export Measurements", m_host.SuggestedName("measurements", "csv"),
                         "CSV, the session shown in the plot (*.csv)|*.csv|CSV, all sessions (*.csv)|*.csv",
                         [&](const std::string& file, int filter, bool overwrite) {
                             // Filter 1 is the wildcard's second entry, all sessions; any other
                             // index exports the shown one. The inner lambda copies done and file
                             // because it can run after this function has returned.
                             return m_history->Export(filter == 1 ? MeasurementHistory::Scope::AllSessions
                                                                  : MeasurementHistory::Scope::ShownSession,
                                                      file, overwrite, m_host.CsvByteOrderMark(),
                                                      [done, file](const DataStatus& status, bool cancelled) {
                                                          done(file, status, cancelled);
                                                      });
                         });
    // A path here means the export was accepted, not that it is finished; the running message is
    // shown only while history work is pending.
    if (!path.empty() && m_history->Busy())
        m_host.ShowDataMessage("Exporting measurements to " + path + "...");
}

void HistorySection::NameRun() {
    const wxString name = m_host.Prompts().AskText(
        &m_page, "Name This Run",
        "The name of this run's session in the measurement history.\nThe name of an earlier session, given "
        "before the first measurement, continues that session.",
        FromDataText(m_history->RunName()));
    // Cancel and an emptied field both end here, so the run's name cannot be cleared this way.
    if (name.empty())
        return;
    if (const DataStatus named = m_history->NameRun(name.utf8_string()); !named) {
        m_host.ShowDataMessage(FromDataText(named.Message()));
        m_host.Prompts().ShowError(&m_page, "Name This Run", FromDataText(named.Message()));
        return;
    }
    m_host.ShowDataMessage("This run's session is named " + name);
}
