/*
 * Adapts a window, a gauge, a text control and a reset callback to the interface the readout
 * writes to.
 */
#pragma once

#include "ResultsReadoutView.h"

#include <functional>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/window.h>

// The Results page as the monitor results readout sees it.
class ResultsPageView : public ResultsReadoutView {
public:
    ResultsPageView(wxWindow* frame, wxGauge* gauge, wxTextCtrl* text,
                    std::function<void()> resetMonitorData);

    void SetGaugeRange(int range) override;
    void SetGauge(int position) override;
    void ReplaceText(const char* text) override;
    void ClearText() override;
    void AppendText(const std::string& text) override;
    void RepaintNow() override;
    void ResetMonitorData() override;

private:
    // Borrowed pointers, never deleted here. The gauge and the text control are used without a
    // null check and must outlive the view.
    wxWindow* m_frame;
    wxGauge* m_gauge;
    wxTextCtrl* m_text;
    std::function<void()> m_resetMonitorData;
};
