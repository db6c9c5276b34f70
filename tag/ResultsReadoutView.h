#pragma once

#include <string>

// What the monitor results readout shows while it runs: the Results page's text box and gauge, the
// repaint that keeps a status line visible while a read blocks, and the reset of the monitor data.
class ResultsReadoutView {
public:
    virtual ~ResultsReadoutView() = default;
    virtual void SetGaugeRange(int range) = 0;
    virtual void SetGauge(int position) = 0;
    virtual void ReplaceText(const char* text) = 0;
    virtual void ClearText() = 0;
    virtual void AppendText(const std::string& text) = 0;
    virtual void RepaintNow() = 0;
    // Clears the bank images and the measurement page's status display.
    virtual void ResetMonitorData() = 0;
};
