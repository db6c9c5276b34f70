/*
 * Keeps the measurements of this run and shows either them or an earlier stored session in one
 * plot. New measurements go through m_backlog to the store and also into m_runPoints, from which
 * this run is drawn without reading the store. Listing sessions, reading one and exporting are
 * jobs for m_jobs: each works on the store of its context and returns a second function that
 * updates the controls and members. Row 0 of the session list is this run, and row n is entry n -
 * 1 of m_earlier, so the two must change together.
 */
#include "MeasurementHistory.h"

#include "CTimePlot.h"
#include "HistoryCsv.h"
#include "IsoTime.h"
#include "MeasurementPageView.h"
#include "OutputFile.h"
#include "TextConv.h"

#include <algorithm>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>

namespace {

const wxColour kTemperatureColour(30, 90, 180);
const wxColour kHighLimitColour(200, 30, 30);
const wxColour kLowLimitColour(30, 140, 200);
const char* const kThisRun = "This run";
// A newer read for the plot makes an older one useless.
constexpr int kPlotGroup = 1;
// How many points of a session are read between looks at Cancel.
constexpr int64_t kPointsPerLook = 4096;

// A record without a temperature gets 0.0 as its height; the marker flag is what tells a failed
// measurement from a real reading of zero.
PlotPoint PointOf(const MeasurementRecord& record) {
    PlotPoint point;
    point.x = static_cast<double>(record.unixTime);
    point.marker = record.Failed();
    point.y = record.celsius.value_or(0.0);
    return point;
}

// Session 3 named Lab with one measurement reads: Session 3 "Lab", its start time, 1 measurement.
// Without a name the quotes go as well.
wxString SessionText(const MeasurementSession& session) {
    const wxString started = wxString::FromUTF8(IsoTime::Spaced(session.started));
    const wxString name = session.name.empty() ? wxString() : " \"" + wxString::FromUTF8(session.name) + "\"";
    return wxString::Format("Session %lld%s, %s, %lld %s", static_cast<long long>(session.id), name, started,
                            static_cast<long long>(session.count),
                            session.count == 1 ? "measurement" : "measurements");
}

} // namespace

MeasurementHistory::MeasurementHistory(wxChoice* sessions, CTimePlot* plot, Progress progress)
    : m_sessions(sessions), m_plot(plot), m_progress(std::move(progress)),
      m_jobs(std::make_unique<HistoryJobs>(plot, kBusyTimeoutMs, [this] { ShowProgress(); })) {
    m_progressTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowProgress(); });
    if (m_progress.cancel != nullptr)
        m_progress.cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); });
    // The literal is split after the degree sign because a hex escape takes all hex digits that
    // follow, and the C would be read as part of it.
    m_plot->SetAxisTitles(wxString::FromUTF8("Temperature [\xC2\xB0"
                                             "C]"),
                          wxEmptyString);
    m_plot->SetEmptyText("No measurements in this session");
    // This one series has to exist from the start: redrawing replaces the points of the first
    // series and keeps its title, colour and style.
    m_plot->SetSeries(
        {{"Temperature", kTemperatureColour, CTimePlot::Axis::Left, CTimePlot::Style::Line, {}}});
    FillSessionList();
    m_sessions->SetSelection(0);
    m_backlog.Store().SetProgram("window");
    ShowProgress();
}

// The worker goes first: nothing it delivers can reach the members after this.
MeasurementHistory::~MeasurementHistory() {
    m_jobs.reset();
}

// Both paths are set before the file is looked for, so the early return leaves the backlog and the
// jobs knowing where the history belongs. A file that is not there counts as success, and no store
// is opened here.
DataStatus MeasurementHistory::Open(const std::string& path) {
    m_path = path;
    m_backlog.SetPath(path, kBusyTimeoutMs);
    m_jobs->SetPath(path);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    DataStatus status = m_backlog.Open(path, kBusyTimeoutMs);
    RefreshSessions();
    return status;
}

// The point is kept and drawn whatever the outcome of storing, so the plot of this run does not
// depend on the store. With this run shown, one point is appended instead of drawing the series
// again.
StoreBacklog::Outcome MeasurementHistory::Add(const MeasurementResult& result, const std::string& readerName,
                                              const std::string& port) {
    const MeasurementRecord record = MeasurementRecord::Of(result, readerName, port);
    StoreBacklog::Outcome outcome = m_backlog.Store(record);
    m_runPoints.push_back(PointOf(record));
    if (m_sessions->GetSelection() <= 0) {
        m_plot->AppendPoint(0, m_runPoints.back());
    } else {
        // A measurement of this run is never left unseen behind an earlier session.
        m_sessions->SetSelection(0);
        // Called directly because setting a wxChoice's selection from code sends no event. It also
        // makes a session read still under way out of date.
        ShowSelectedSession();
    }
    return outcome;
}

StoreBacklog::Outcome MeasurementHistory::Flush() {
    return m_backlog.Flush();
}

void MeasurementHistory::SetLimits(double high, double low) {
    m_plot->SetLevels({{"High limit", high, kHighLimitColour}, {"Low limit", low, kLowLimitColour}});
}

// No selection (-1) counts as this run, like row 0. Row 2 gives m_earlier[1]. The result is 0
// while this run has no stored record.
int64_t MeasurementHistory::ShownSession() const {
    const int selection = m_sessions->GetSelection();
    if (selection <= 0)
        return Store().CurrentSession();
    return m_earlier.at(static_cast<size_t>(selection - 1)).id;
}

// Clearing the list loses its selection, so the caller has to set one afterwards.
void MeasurementHistory::FillSessionList() {
    m_sessions->Clear();
    m_sessions->Append(kThisRun);
    for (const MeasurementSession& session : m_earlier)
        m_sessions->Append(SessionText(session));
}

// m_listing lets one listing run at a time; calls made meanwhile return without queueing another.
void MeasurementHistory::RefreshSessions() {
    if (!Store().IsOpen() || m_listing)
        return;
    // The earlier sessions change only when another program stores; this run's records are not listed.
    const uint64_t mark = Store().OthersChangeMark();
    // A mark of 0 never counts as unchanged, so the list is then read again.
    if (mark != 0 && mark == m_listedMark)
        return;
    m_listing = true;
    // The mark was taken before the read and travels with it. A change made by another program
    // during the read gives a different mark at the next call, which lists again.
    m_jobs->Add({}, 0, [this, mark](HistoryJobs::Context& context) -> HistoryJobs::Done {
        auto sessions = std::make_shared<std::vector<MeasurementSession>>();
        const DataStatus status =
            context.store.IsOpen() ? context.store.Sessions(*sessions) : context.openStatus;
        return [this, mark, sessions, status] {
            // Cleared before the status is checked, so a failed listing does not block later ones.
            // m_listedMark keeps its old value then, and the next call tries again.
            m_listing = false;
            if (!status)
                return;
            const int selection = m_sessions->GetSelection();
            // The shown session is remembered by id, since its row moves when sessions are added.
            const int64_t shown = selection > 0 ? m_earlier.at(static_cast<size_t>(selection - 1)).id : 0;
            m_listedMark = mark;
            m_earlier.clear();
            // Walked backwards to reverse the store's order, leaving out this run, which has row 0
            // to itself.
            for (auto it = sessions->rbegin(); it != sessions->rend(); ++it) {
                if (it->id != Store().CurrentSession())
                    m_earlier.push_back(*it);
            }
            FillSessionList();
            // With session 2 shown and the new entries 4, 2, 1, the match at index 1 gives row 2.
            // If nothing matches, the selection is this run.
            int keep = 0;
            for (size_t i = 0; i < m_earlier.size(); ++i) {
                if (m_earlier[i].id == shown)
                    keep = static_cast<int>(i) + 1;
            }
            m_sessions->SetSelection(keep);
        };
    });
}

void MeasurementHistory::ShowRunPoints() {
    std::vector<CTimePlot::Series> series = m_plot->GetSeries();
    series.front().points = m_runPoints;
    m_plot->SetSeries(std::move(series));
}

// Draws whatever the list has selected: this run at once from memory, an earlier session through a
// job that delivers later.
void MeasurementHistory::ShowSelectedSession() {
    // Counted up for this run too, so a read that ends after the user has gone back to it does not
    // replace its points.
    const uint64_t request = ++m_plotRequest;
    if (m_sessions->GetSelection() <= 0) {
        ShowRunPoints();
        m_progress.message(wxString());
        return;
    }
    const int64_t session = ShownSession();
    // Only time and value are read, thinned to columns as they come, so a session of any length costs
    // the plot a few points per column.
    m_jobs->Add("Reading session " + std::to_string(session), kPlotGroup,
                [this, session, request](HistoryJobs::Context& context) -> HistoryJobs::Done {
                    // Shared, because the job fills the points and the function it returns, which
                    // outlives the job's own scope, hands them to the plot.
                    auto points = std::make_shared<std::vector<PlotPoint>>();
                    DataStatus status = context.openStatus;
                    if (context.store.IsOpen()) {
                        int64_t first = 0;
                        int64_t last = 0;
                        bool any = false;
                        status = context.store.TimeSpan(session, first, last, any);
                        if (status && any && !context.cancelled) {
                            // The end is at least one second after the start: a session with a
                            // single measurement at 1000 gives the range 1000 to 1001 rather than
                            // one of zero width.
                            PlotThinner thinner(static_cast<double>(first),
                                                static_cast<double>(std::max(last, first + 1)), kReadColumns);
                            int64_t read = 0;
                            status = context.store.ForEachPoint(
                                session, [&](int64_t unixTime, std::optional<double> celsius) {
                                    thinner.Add({static_cast<double>(unixTime), celsius.value_or(0.0),
                                                 !celsius.has_value()});
                                    // At point 4096, 8192 and so on the count is published for the
                                    // progress line and Cancel is looked at; returning false asks
                                    // for the reading to end. A shorter session shows no count.
                                    if (++read % kPointsPerLook != 0)
                                        return true;
                                    context.rows = read;
                                    return !context.cancelled.load();
                                });
                            *points = thinner.Points();
                        }
                    }
                    return [this, session, request, points, status] {
                        // Must come first: an outdated read may change neither the selection nor
                        // the message that belong to the newer pick.
                        if (request != m_plotRequest)
                            return; // another pick came since
                        // A cancelled read shows none of its points; the list and plot go back to
                        // this run together, so they still agree.
                        if (m_jobs->Cancelled()) {
                            m_sessions->SetSelection(0);
                            ShowRunPoints();
                            m_progress.message(wxString::Format("Reading session %lld cancelled",
                                                                static_cast<long long>(session)));
                            return;
                        }
                        // After a failed read, the points that did arrive are shown together with
                        // the error message.
                        std::vector<CTimePlot::Series> series = m_plot->GetSeries();
                        series.front().points = std::move(*points);
                        m_plot->SetSeries(std::move(series));
                        m_progress.message(status ? wxString() : FromDataText(status.Message()));
                    };
                });
    ShowProgress();
}

// Just asks the jobs to stop. What the user is told comes from the function each job returns,
// which looks at Cancelled() itself.
void MeasurementHistory::Cancel() {
    m_jobs->CancelLabelled();
    ShowProgress();
}

// Brings the row in line with the current job, for example "Reading session 7... 8192 rows". It is
// called when jobs are added or cancelled, by the jobs' callback and by its own timer, so it has
// to be harmless when nothing has changed.
void MeasurementHistory::ShowProgress() {
    std::string label;
    int64_t rows = 0;
    const bool waiting = m_jobs->Current(label, rows);
    if (m_progress.text != nullptr) {
        wxString text;
        if (waiting) {
            text = wxString::FromUTF8(label) + "...";
            if (rows > 0)
                text += wxString::Format(" %lld rows", static_cast<long long>(rows));
        }
        // Set only when it changed: an unchanged label is not drawn again.
        if (m_progress.text->GetLabel() != text)
            m_progress.text->SetLabel(text);
        // Text and Cancel appear and disappear together, and the parent is laid out again only at
        // that change, not at each new row count.
        if (m_progress.text->IsShown() != waiting) {
            m_progress.text->Show(waiting);
            if (m_progress.cancel != nullptr)
                m_progress.cancel->Show(waiting);
            m_progress.text->GetParent()->Layout();
        }
    }
    // The timer runs just while a job is waited for, to refresh the row count; the call that finds
    // none waiting stops it.
    if (waiting && !m_progressTimer.IsRunning())
        m_progressTimer.Start(kProgressPeriodMs);
    else if (!waiting && m_progressTimer.IsRunning())
        m_progressTimer.Stop();
}

DataStatus MeasurementHistory::NameRun(const std::string& name) {
    return m_backlog.Store().NameSession(name);
}

// Failures come back in two ways. What can be told before the job is queued is returned, and done
// is then not called; after a success here the outcome of the export itself comes through done.
DataStatus MeasurementHistory::Export(Scope scope, const std::string& path, bool overwrite,
                                      bool byteOrderMark,
                                      std::function<void(const DataStatus&, bool cancelled)> done) {
    if (!Store().IsOpen())
        return DataStatus::Fail(DataError::BadInput, "No measurements stored yet in " + m_path);
    int64_t session = MeasurementStore::kAllSessions;
    if (scope == Scope::ShownSession) {
        session = ShownSession();
        // Before its first stored record this run has no session, and 0 would mean every session.
        if (session == 0)
            return DataStatus::Fail(DataError::BadInput, "No measurements stored yet in this run");
    }
    // An existing file (or one that cannot be written) is told at once, so the user is asked before the
    // export starts; the file written is checked again when it takes its name.
    {
        // The probe lives in a block of its own so that it is gone before the job opens the same
        // path.
        OutputFile probe;
        if (DataStatus status = probe.Open(path, overwrite); !status)
            return status;
    }
    // Everything but this is captured by value, since the caller's arguments may be gone when the
    // job runs.
    m_jobs->Add("Exporting measurements", 0,
                [this, session, path, overwrite, byteOrderMark,
                 done](HistoryJobs::Context& context) -> HistoryJobs::Done {
                    DataStatus status = context.openStatus;
                    if (context.store.IsOpen())
                        status = HistoryCsv::Export(
                            context.store, session, path, overwrite,
                            [&context](int64_t rows) {
                                // One callback serves both ways: it publishes the rows written and
                                // tells the export whether to go on.
                                context.rows = rows;
                                return !context.cancelled.load();
                            },
                            byteOrderMark);
                    // Cancelled is reported only if the export also failed: when Cancel comes too
                    // late and the file is complete, done gets a success.
                    return [this, status, done] { done(status, m_jobs->Cancelled() && !status); };
                });
    ShowProgress();
    return {};
}
