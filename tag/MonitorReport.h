#pragma once

#include "MonitorResults.h"
#include "MonitorSamples.h"

#include <ctime>
#include <string>

// Writes the monitor results report: header, identity, status and parameter blocks, then the measurement
// tables the monitor mode selects. The text is 8-bit Windows-1252 (degree sign 0xB0); the title and date
// lines end in "\n", every other line in "\r\n".
class MonitorReport {
public:
    explicit MonitorReport(const MonitorResults& results);

    // Title, date, identity, status and parameter blocks.
    std::string HeaderAndParameters(std::time_t now) const;
    // The main table the mode selects, then the interrupt table in interrupt mode. Row numbers and the
    // outband wrap count continue across calls.
    std::string Tables();

private:
    void WriteMainTable(std::string& out, const MonitorSeries& series);
    void WriteInterruptTable(std::string& out, const MonitorSeries& series);
    void WriteRowStart(std::string& out, uint32_t minutes);

    std::string IdentityBlock() const;
    std::string StatusBlock() const;
    std::string MonitorModeLine() const;
    std::string ParameterBlock() const;

    const MonitorResults& m_results;
    int m_rowCounter = 1;
    int m_wrapCount;
};

// The whole report at once, as the Results page shows it.
std::string WriteMonitorReport(const MonitorResults& results, std::time_t now);
