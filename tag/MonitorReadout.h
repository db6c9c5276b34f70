#pragma once

#include "MonitorResults.h"
#include "ResultsReadoutView.h"

#include <cstdint>
#include <ctime>

class CReader;

// "Get Monitor Results": powers the tag from the field, reads the UID, MONREG, USER and MONDAT banks,
// decodes them into the results state and writes the report (when the view wants it). Stops at the first
// failed read with its error line and the field switched off.
class MonitorReadout {
public:
    static constexpr int kGaugeRange = 8;
    static constexpr int kPowerUpMs = 100; // the batteryless tag powers up from the field

    MonitorReadout(CReader& reader, MonitorResults& results, ResultsReadoutView& view);

    // Returns true when the report was written.
    bool Run(bool connected, std::time_t now);

private:
    bool ReadBank(const char* busyText, const char* errorText, uint32_t* words, int first, int count);
    void ShowText(const char* text);
    void WriteReport(std::time_t now);

    CReader& m_reader;
    MonitorResults& m_results;
    ResultsReadoutView& m_view;
};
