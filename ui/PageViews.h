#pragma once
// The main window's pages as the tag operations see them. The operations call these on the reader
// thread; every call is posted to the GUI thread, in order, and changes the controls there.

#include "GuiMailbox.h"
#include "InventoryPageView.h"
#include "MeasurementPageView.h"
#include "ResultsReadoutView.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

// What a page's result field says when the operation found the reader gone.
inline constexpr const char* kReaderLostText = "Reader lost: Reconnect (Ctrl+R), or start again to reopen it";

struct InventoryPageControls {
    wxTextCtrl* uid;
    wxTextCtrl* afi;
    wxTextCtrl* dsfid;
    wxStaticBitmap* picture;
    wxGauge* gauge;
};

// The inventory page keeps what it should show; the operation's calls change that and queue at most one
// showing, so the calls of one exchange cost the GUI thread one event, and a control is set only when
// what it shows changes. A quiet run (a continuous inventory after its first run) keeps the last result
// until its own comes, rather than clearing the page for a moment every cycle.
class InventoryPagePoster : public InventoryPageView {
public:
    InventoryPagePoster(std::shared_ptr<GuiMailbox> mailbox, InventoryPageControls controls);

    void ClearInventory() override;
    void ShowUidText(const std::string& text) override;
    void SetInventoryGauge(int position) override;
    void ShowInventory(const InventoryResult& result) override;

    // GUI thread, before the run's job goes to the reader thread.
    void BeginRun(bool quiet);
    // GUI thread: the empty page as a new search starts it.
    void ClearNow();

private:
    struct Shown {
        std::string uid; // in the operations' code page
        std::string afi;
        std::string dsfid;
        const char* picture = nullptr;
        int gauge = 0;
        int range = 0;
    };
    static Shown Cleared();
    void Change(bool holdInQuietRun, const std::function<void(Shown&)>& change);
    void ShowWanted();

    std::shared_ptr<GuiMailbox> m_mailbox;
    InventoryPageControls m_controls;
    std::mutex m_mutex;
    Shown m_wanted;                  // under m_mutex
    bool m_queued = false;           // a showing is queued; under m_mutex
    bool m_quiet = false;            // under m_mutex
    bool m_resultCame = false;       // this run's result came; under m_mutex
    const char* m_picture = nullptr; // GUI thread: the picture the page shows
};

// What the window itself does when a measurement step ends (timers, the Start button), on the GUI thread.
struct MeasurementHooks {
    std::function<void(bool on)> fieldSwitched;
    std::function<void()> measurementStarted;
    std::function<void(const MeasurementResult&)> measurementRead;
    std::function<void()> resultsTextReplaced;
};

class MeasurementPagePoster : public MeasurementPageView {
public:
    MeasurementPagePoster(std::shared_ptr<GuiMailbox> mailbox, wxTextCtrl* status, wxTextCtrl* temperature,
                          wxTextCtrl* results, MeasurementHooks hooks);

    void ShowStatus(const std::string& text) override;
    void ShowTemperature(const std::string& text) override;
    void ShowResultsText(const std::string& text) override;
    void FieldSwitched(bool on) override;
    void MeasurementStarted() override;
    void MeasurementRead(const MeasurementResult& result) override;

private:
    std::shared_ptr<GuiMailbox> m_mailbox;
    wxTextCtrl* m_status;
    wxTextCtrl* m_temperature;
    wxTextCtrl* m_results;
    MeasurementHooks m_hooks;
};

class ResultsPagePoster : public ResultsReadoutView {
public:
    // decoded gets a copy of a whole readout's results on the GUI thread.
    ResultsPagePoster(std::shared_ptr<GuiMailbox> mailbox, wxGauge* gauge, wxTextCtrl* text,
                      wxTextCtrl* measurementStatus, std::function<void(const MonitorResults&)> decoded);

    void SetGaugeRange(int range) override;
    void SetGauge(int position) override;
    void ReplaceText(const char* text) override;
    void ClearText() override;
    void AppendText(const std::string& text) override;
    void ResetMonitorData() override;
    void ReadoutDecoded(const MonitorResults& results) override;

private:
    std::shared_ptr<GuiMailbox> m_mailbox;
    wxGauge* m_gauge;
    wxTextCtrl* m_text;
    wxTextCtrl* m_measurementStatus;
    std::function<void(const MonitorResults&)> m_decoded;
};
