#pragma once
// The measurement page's history: every measurement goes into the measurement store as it is read (or
// waits in the store's backlog while the file cannot take it), and the plot shows the session picked in the
// session list (this run's by default), updating as measurements arrive. Reading the session list, an
// earlier session and an export run on a thread of their own (HistoryJobs), with a progress line and
// Cancel while the user waits, so a history of any length never holds the window up. GUI thread only.

#include "DataStatus.h"
#include "HistoryJobs.h"
#include "MeasurementRecord.h"
#include "MeasurementStore.h"
#include "PlotDecimation.h"
#include "StoreBacklog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <wx/timer.h>

class CTimePlot;
class wxButton;
class wxChoice;
class wxStaticText;
struct MeasurementResult;

class MeasurementHistory {
public:
    // Short, so a second program holding the file cannot freeze the window for long.
    static constexpr int kBusyTimeoutMs = 250;
    // An earlier session is read thinned to this many columns: wider than any screen, so the plot's own
    // thinning to its pixel columns decides what is drawn.
    static constexpr int kReadColumns = 4096;

    // What a read or export in the background tells: progress, and its message for the status line.
    struct Progress {
        wxStaticText* text = nullptr; // hidden while nothing is waited for
        wxButton* cancel = nullptr;
        std::function<void(const wxString&)> message;
    };
    // How often the progress line shows the rows done.
    static constexpr int kProgressPeriodMs = 200;

    MeasurementHistory(wxChoice* sessions, CTimePlot* plot, Progress progress);
    ~MeasurementHistory();

    // Opens the store when its file exists; a missing file is made by the first measurement, so a run
    // without measurements leaves nothing behind.
    DataStatus Open(const std::string& path);
    // Stores the measurement's record after any that wait (opening the store again if it was not
    // usable) and shows it in the plot, stored or not; an earlier session shown gives way to this run's.
    StoreBacklog::Outcome Add(const MeasurementResult& result, const std::string& readerName,
                              const std::string& port);
    // The last attempt for the records that wait, when the window closes.
    StoreBacklog::Outcome Flush();
    const StoreBacklog& Backlog() const { return m_backlog; }
    // The list of earlier sessions read again from the file in the background, keeping the one shown;
    // nothing is read while no other program stored since the last read.
    void RefreshSessions();
    // After a pick in the session list: this run's at once, an earlier one read in the background.
    void ShowSelectedSession();
    // The tag's limits [°C], drawn as dashed lines once a readout or the tag setup has told them.
    void SetLimits(double high, double low);

    enum class Scope { ShownSession, AllSessions };
    // Checks what can be told at once (nothing stored, an existing file without overwrite) and starts the
    // export in the background; done gets its outcome (a cancelled export leaves no file and says so).
    DataStatus Export(Scope scope, const std::string& path, bool overwrite, bool byteOrderMark,
                      std::function<void(const DataStatus&, bool cancelled)> done);
    // A read or export runs or waits, or its outcome is not shown yet.
    bool Busy() const { return m_jobs->Busy(); }
    // Cancel or Esc: the export or read the user waits for stops, leaving nothing behind.
    void Cancel();
    // Names this run's session (MeasurementStore::NameSession): before its first measurement is stored,
    // the run's measurements go to the session of that name.
    DataStatus NameRun(const std::string& name);
    const std::string& RunName() const { return m_backlog.Store().SessionName(); }

    const MeasurementStore& Store() const { return m_backlog.Store(); }

private:
    void FillSessionList();
    void ShowProgress();
    void ShowRunPoints();
    int64_t ShownSession() const;

    wxChoice* m_sessions;
    CTimePlot* m_plot;
    StoreBacklog m_backlog;
    std::string m_path;
    std::vector<MeasurementSession> m_earlier; // in the list after "This run", newest first
    std::vector<PlotPoint> m_runPoints;        // this run's measurements, stored or not
    uint64_t m_listedMark = 0;                 // the store's change mark when m_earlier was read
    bool m_listing = false;
    uint64_t m_plotRequest = 0; // the latest pick in the session list                    // a read of the
                                // session list is under way
    Progress m_progress;
    wxTimer m_progressTimer;
    std::unique_ptr<HistoryJobs> m_jobs;
};
