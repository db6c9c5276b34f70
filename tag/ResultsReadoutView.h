#pragma once

#include "MonitorResults.h"

#include <string>

// What the monitor results readout shows while it runs: the Results page's text box and gauge, and the
// measurement page's status. Texts are in the program's 8-bit code page; the calls come on the thread
// that runs the readout.
class ResultsReadoutView {
public:
    virtual ~ResultsReadoutView() = default;
    virtual void SetGaugeRange(int range) = 0;
    virtual void SetGauge(int position) = 0;
    virtual void ReplaceText(const char* text) = 0;
    virtual void ClearText() = 0;
    virtual void AppendText(const std::string& text) = 0;
    // The readout starts from cleared bank images: the measurement page's status goes too.
    virtual void ResetMonitorData() = 0;
    // Whether the readout writes the report into the text (ClearText, AppendText). A view that uses only
    // the decoded results, as the command line's samples do, says no and spares the making of it before
    // the field goes off; the text then keeps the last status.
    virtual bool WantsReport() const { return true; }
    // After a complete readout, before the field goes off: everything decoded (for a plot of the samples,
    // say). Keep a copy of what you need; the next operation changes these results.
    virtual void ReadoutDecoded(const MonitorResults& results) { (void)results; }
};
