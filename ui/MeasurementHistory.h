#pragma once
// The measurement page's history: every measurement goes into the measurement store as it is read (or
// waits in the store's backlog while the file cannot take it), and the plot shows the session picked in the
// session list (this run's by default), updating as measurements arrive. GUI thread only.

#include "DataStatus.h"
#include "MeasurementRecord.h"
#include "MeasurementStore.h"
#include "PlotDecimation.h"
#include "StoreBacklog.h"

#include <cstdint>
#include <string>
#include <vector>

class CTimePlot;
class wxChoice;
struct MeasurementResult;

class MeasurementHistory {
public:
    // Short, so a second program holding the file cannot freeze the window for long.
    static constexpr int kBusyTimeoutMs = 250;
    // An earlier session is read thinned to this many columns: wider than any screen, so the plot's own
    // thinning to its pixel columns decides what is drawn.
    static constexpr int kReadColumns = 4096;

    MeasurementHistory(wxChoice* sessions, CTimePlot* plot);

    // Opens the store when its file exists; a missing file is made by the first measurement, so a run
    // without measurements leaves nothing behind.
    DataStatus Open(const std::string& path);
    // Stores the measurement's record after any that wait (opening the store again if it was not
    // usable) and shows it in the plot when this run's session is shown, stored or not.
    StoreBacklog::Outcome Add(const MeasurementResult& result, const std::string& readerName,
                              const std::string& port);
    // The last attempt for the records that wait, when the window closes.
    StoreBacklog::Outcome Flush();
    const StoreBacklog& Backlog() const { return m_backlog; }
    // The list of earlier sessions read again from the file, keeping the one shown.
    void RefreshSessions();
    // After a pick in the session list.
    DataStatus ShowSelectedSession();
    // The tag's limits [°C], drawn as dashed lines once a readout or the tag setup has told them.
    void SetLimits(double high, double low);

    enum class Scope { ShownSession, AllSessions };
    DataStatus Export(Scope scope, const std::string& path, bool overwrite, bool byteOrderMark = false);
    // Names this run's session (MeasurementStore::NameSession): before its first measurement is stored,
    // the run's measurements go to the session of that name.
    DataStatus NameRun(const std::string& name);
    const std::string& RunName() const { return m_backlog.Store().SessionName(); }

    const MeasurementStore& Store() const { return m_backlog.Store(); }

private:
    void FillSessionList();
    int64_t ShownSession() const;

    wxChoice* m_sessions;
    CTimePlot* m_plot;
    StoreBacklog m_backlog;
    std::string m_path;
    std::vector<MeasurementSession> m_earlier; // in the list after "This run", newest first
    std::vector<PlotPoint> m_runPoints;        // this run's measurements, stored or not
    uint64_t m_listedMark = 0;                 // the store's change mark when m_earlier was read
};
