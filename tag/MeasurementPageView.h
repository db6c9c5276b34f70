#pragma once

#include <ctime>
#include <string>

// Everything one measurement gave, for the page and for anything that keeps a series of them.
struct MeasurementResult {
    std::time_t time = 0;   // when the results were read
    std::string uid;        // the tag's UID pairs as read with the results ("" when not read)
    int loadTimeMs = 0;     // time between start and stop command
    bool completed = false; // every read succeeded
    bool measured = false;  // the tag logged a sample: rawSample and celsius hold it
    int rawSample = 0;
    double celsius = 0.0;
    bool monregReadFailed = false; // the readout ended at the MONREG read (failure says so)
    std::string failure;           // the error text that ended the readout, "" when it completed
};

// The measurement page as the configuration and measurement operations see it. Texts are in the program's
// 8-bit code page; the calls come on the thread that runs the operation.
class MeasurementPageView {
public:
    virtual ~MeasurementPageView() = default;
    // Replaces the status text; "" clears it.
    virtual void ShowStatus(const std::string& text) = 0;
    // Replaces the temperature text; "" clears it.
    virtual void ShowTemperature(const std::string& text) = 0;
    // Replaces the text of the Results page (the readout of a measurement shows its MONDAT step there).
    virtual void ShowResultsText(const std::string& text) = 0;
    // The RF field was switched on or off for a measurement.
    virtual void FieldSwitched(bool on) = 0;
    // The start command was accepted and the tag measures from now on: the caller starts its stop timer
    // (and, for a continuous measurement, its next start) at this point.
    virtual void MeasurementStarted() = 0;
    // The stop-and-read of a measurement ended, with whatever it got.
    virtual void MeasurementRead(const MeasurementResult& result) = 0;
};
