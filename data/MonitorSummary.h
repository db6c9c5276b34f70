#pragma once

#include "MonitorSamples.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What temperature logger software shows beside a logged series: over the temperature samples of the
// tag's tables, with each sample standing for one logging interval.
struct MonitorSummary {
    // Mean kinetic temperature: activation energy 83.144 kJ/mol, gas constant 8.314 J/(mol K).
    static constexpr double kActivationEnergy = 83144.0;
    static constexpr double kGasConstant = 8.314;

    int count = 0;
    int32_t firstSeconds = 0; // first and last sample time, seconds since 1970
    int32_t lastSeconds = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    double meanKinetic = 0.0;
    double limitHigh = 0.0;
    double limitLow = 0.0;
    int intervalMinutes = 0;
    int64_t minutesAboveHigh = 0; // samples above the high limit times the interval
    int64_t minutesBelowLow = 0;
    bool excursion = false; // the first sample outside the limits:
    bool excursionHigh = false;
    int32_t excursionSeconds = 0;
    double excursionCelsius = 0.0;
};

MonitorSummary SummarizeMonitor(const MonitorResults& results, const MonitorSeries& series);

// The summary as (quantity, value) lines for a table or an export: times in ISO 8601, a dot as decimal
// separator. Without temperature samples only the count.
std::vector<std::pair<std::string, std::string>> SummaryLines(const MonitorSummary& summary);
