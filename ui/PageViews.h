#pragma once
// The main window's pages as the tag operations see them. The operations call these on the reader
// thread; every call is posted to the GUI thread, in order, and changes the controls there.

#include "GuiMailbox.h"
#include "InventoryPageView.h"
#include "MeasurementPageView.h"
#include "ResultsReadoutView.h"

#include <functional>
#include <memory>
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

class InventoryPagePoster : public InventoryPageView {
public:
    InventoryPagePoster(std::shared_ptr<GuiMailbox> mailbox, InventoryPageControls controls);

    void ClearInventory() override;
    void ShowUidText(const std::string& text) override;
    void SetInventoryGauge(int position) override;
    void ShowInventory(const InventoryResult& result) override;

    // GUI thread: the empty page as a new search starts it.
    static void Clear(const InventoryPageControls& controls);

private:
    std::shared_ptr<GuiMailbox> m_mailbox;
    InventoryPageControls m_controls;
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
