#pragma once
// The stored measurements on the measurement page: the "Plot of" row with its session list, progress line
// and Cancel, the plot below it, storing each measurement as it is read, the export and the run's name.
// Its controls are the page's own children, built into the page's sizer; the history itself comes with
// Attach, once the window is up.

#include "MeasurementHistory.h"
#include "PageHost.h"

#include <memory>

class CTimePlot;
class wxButton;
class wxChoice;
class wxSizer;
class wxStaticText;
class wxWindow;
struct MeasurementResult;

class HistorySection {
public:
    HistorySection(wxWindow& page, PageHost& host);
    ~HistorySection();

    // The row and the plot at the end of the page's sizer; Esc on the page cancels what the row waits for.
    void Build(wxSizer* pageSizer);
    // Opens the store (a store that cannot be opened is said in the status line).
    void Attach();
    // A measurement read: stored, or waiting to be, and said so in the status line when storing is behind.
    void Store(const MeasurementResult& result);
    // The last chance for measurements that wait; what still cannot be stored is lost, and said so.
    void StoreWaiting();
    // Sessions another program stored meanwhile.
    void RefreshSessions();
    void ShowLimits(double high, double low);
    // "Export Measurements..." of the File menu.
    void Export();
    // File > Name This Run...: asks for the name of this run's session in the history.
    void NameRun();
    // A read or export of the history runs in the background, or its outcome is not shown yet.
    bool Busy() const;

    wxChoice* SessionChoice() const { return m_choiceSession; }
    CTimePlot* Plot() const { return m_plotHistory; }
    wxStaticText* ProgressLine() const { return m_historyProgress; }
    wxButton* CancelButton() const { return m_historyCancel; }

private:
    wxWindow& m_page;
    PageHost& m_host;
    wxChoice* m_choiceSession = nullptr;
    CTimePlot* m_plotHistory = nullptr;
    wxStaticText* m_historyProgress = nullptr;
    wxButton* m_historyCancel = nullptr;
    size_t m_storedLate = 0; // measurements written late since storing fell behind
    std::unique_ptr<MeasurementHistory> m_history;
};
