#include "MeasurementHistory.h"

#include "CTimePlot.h"
#include "HistoryCsv.h"
#include "IsoTime.h"
#include "MeasurementPageView.h"

#include <algorithm>
#include <sys/stat.h>
#include <wx/choice.h>

namespace {

const wxColour kTemperatureColour(30, 90, 180);
const wxColour kHighLimitColour(200, 30, 30);
const wxColour kLowLimitColour(30, 140, 200);
const char* const kThisRun = "This run";

PlotPoint PointOf(const MeasurementRecord& record) {
    PlotPoint point;
    point.x = static_cast<double>(record.unixTime);
    point.marker = record.Failed();
    point.y = record.celsius.value_or(0.0);
    return point;
}

wxString SessionText(const MeasurementSession& session) {
    const wxString started = wxString::FromUTF8(IsoTime::Spaced(session.started));
    const wxString name = session.name.empty() ? wxString() : " \"" + wxString::FromUTF8(session.name) + "\"";
    return wxString::Format("Session %lld%s, %s, %lld %s", static_cast<long long>(session.id), name, started,
                            static_cast<long long>(session.count),
                            session.count == 1 ? "measurement" : "measurements");
}

} // namespace

MeasurementHistory::MeasurementHistory(wxChoice* sessions, CTimePlot* plot)
    : m_sessions(sessions), m_plot(plot) {
    m_plot->SetAxisTitles(wxString::FromUTF8("Temperature [\xC2\xB0"
                                             "C]"),
                          wxEmptyString);
    m_plot->SetEmptyText("No measurements in this session");
    m_plot->SetSeries(
        {{"Temperature", kTemperatureColour, CTimePlot::Axis::Left, CTimePlot::Style::Line, {}}});
    FillSessionList();
    m_sessions->SetSelection(0);
    m_backlog.Store().SetProgram("window");
}

DataStatus MeasurementHistory::Open(const std::string& path) {
    m_path = path;
    m_backlog.SetPath(path, kBusyTimeoutMs);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    DataStatus status = m_backlog.Open(path, kBusyTimeoutMs);
    RefreshSessions();
    return status;
}

StoreBacklog::Outcome MeasurementHistory::Add(const MeasurementResult& result, const std::string& readerName,
                                              const std::string& port) {
    const MeasurementRecord record = MeasurementRecord::Of(result, readerName, port);
    StoreBacklog::Outcome outcome = m_backlog.Store(record);
    m_runPoints.push_back(PointOf(record));
    if (m_sessions->GetSelection() <= 0)
        m_plot->AppendPoint(0, m_runPoints.back());
    return outcome;
}

StoreBacklog::Outcome MeasurementHistory::Flush() {
    return m_backlog.Flush();
}

void MeasurementHistory::SetLimits(double high, double low) {
    m_plot->SetLevels({{"High limit", high, kHighLimitColour}, {"Low limit", low, kLowLimitColour}});
}

int64_t MeasurementHistory::ShownSession() const {
    const int selection = m_sessions->GetSelection();
    if (selection <= 0)
        return Store().CurrentSession();
    return m_earlier.at(static_cast<size_t>(selection - 1)).id;
}

void MeasurementHistory::FillSessionList() {
    m_sessions->Clear();
    m_sessions->Append(kThisRun);
    for (const MeasurementSession& session : m_earlier)
        m_sessions->Append(SessionText(session));
}

void MeasurementHistory::RefreshSessions() {
    const int selection = m_sessions->GetSelection();
    const int64_t shown = selection > 0 ? m_earlier.at(static_cast<size_t>(selection - 1)).id : 0;
    if (!Store().IsOpen())
        return;
    // The earlier sessions change only when another program stores; this run's records are not listed.
    const uint64_t mark = Store().OthersChangeMark();
    if (mark != 0 && mark == m_listedMark)
        return;
    std::vector<MeasurementSession> sessions;
    if (!Store().Sessions(sessions))
        return;
    m_listedMark = mark;
    m_earlier.clear();
    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
        if (it->id != Store().CurrentSession())
            m_earlier.push_back(*it);
    }
    FillSessionList();
    int keep = 0;
    for (size_t i = 0; i < m_earlier.size(); ++i) {
        if (m_earlier[i].id == shown)
            keep = static_cast<int>(i) + 1;
    }
    m_sessions->SetSelection(keep);
}

DataStatus MeasurementHistory::ShowSelectedSession() {
    std::vector<CTimePlot::Series> series = m_plot->GetSeries();
    std::vector<PlotPoint>& points = series.front().points;
    DataStatus status;
    if (m_sessions->GetSelection() <= 0) {
        points = m_runPoints;
    } else {
        // Only time and value are read, thinned to columns as they come, so a session of any length
        // costs the plot a few points per column.
        points.clear();
        const int64_t session = ShownSession();
        int64_t first = 0;
        int64_t last = 0;
        bool any = false;
        status = Store().TimeSpan(session, first, last, any);
        if (status && any) {
            PlotThinner thinner(static_cast<double>(first), static_cast<double>(std::max(last, first + 1)),
                                kReadColumns);
            status =
                Store().ForEachPoint(session, [&thinner](int64_t unixTime, std::optional<double> celsius) {
                    thinner.Add({static_cast<double>(unixTime), celsius.value_or(0.0), !celsius.has_value()});
                    return true;
                });
            points = thinner.Points();
        }
    }
    m_plot->SetSeries(std::move(series));
    return status;
}

DataStatus MeasurementHistory::NameRun(const std::string& name) {
    return m_backlog.Store().NameSession(name);
}

DataStatus MeasurementHistory::Export(Scope scope, const std::string& path, bool overwrite,
                                      bool byteOrderMark) {
    if (!Store().IsOpen())
        return DataStatus::Fail(DataError::BadInput, "No measurements stored yet in " + m_path);
    int64_t session = MeasurementStore::kAllSessions;
    if (scope == Scope::ShownSession) {
        session = ShownSession();
        // Before its first stored record this run has no session, and 0 would mean every session.
        if (session == 0)
            return DataStatus::Fail(DataError::BadInput, "No measurements stored yet in this run");
    }
    return HistoryCsv::Export(Store(), session, path, overwrite, {}, byteOrderMark);
}
