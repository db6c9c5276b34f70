#pragma once

#include "MeasurementPageView.h"
#include "MonitorResults.h"

#include <ctime>
#include <string>

class CReader;

// The batteryless measurement: the RF field for it, the start command and, after the load time, the stop
// command and the readout of the sample the tag logged. The load time and the repeat period are the
// caller's timers; MeasurementStarted() tells it when to start them.
class MeasurementOperation {
public:
    static constexpr int kStartDelayMs = 100; // from the Start click to the start command
    static constexpr int kRfOnSettleMs = 100;
    static constexpr int kRfOnReadyMs = 1000;
    static constexpr int kFieldGapMs = 50;
    // The failure of a step that found the reader gone: the tag was never asked.
    static constexpr const char* kReaderLostFailure = "Reader lost";

    MeasurementOperation(CReader& reader, MonitorResults& results, MeasurementPageView& view);

    // "RF On": the field on for good; a measurement may start when this returns.
    void SwitchFieldOn();
    // "RF Off".
    void SwitchFieldOff();
    // The field on ahead of a start (the Start button).
    void PowerField();
    // The start command; true when the tag measures.
    bool Start();
    // The stop command and the readout; loadTimeMs only goes into the result.
    MeasurementResult StopAndRead(int loadTimeMs);

private:
    void Pause(int milliseconds);
    MeasurementResult Finish(MeasurementResult result);
    std::string FailureText(const char* stepFailure) const;

    CReader& m_reader;
    MonitorResults& m_results;
    MeasurementPageView& m_view;
};
