#pragma once

#include "MonitorSamples.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What temperature logger software shows beside a logged series: over the temperature samples of the
// tag's tables, with each sample standing for one logging interval. One rule decides what lies outside
// the limits, for the excursion and the times above and below alike: a sample above the high or below the
// low limit, counted only where the tag's limits are set. Dates and durations only where the tag's sample
// times are set; the samples keep their number either way.
struct MonitorSummary {
    // Mean kinetic temperature: activation energy 83.144 kJ/mol, gas constant 8.314 J/(mol K).
    static constexpr double kActivationEnergy = 83144.0;
    static constexpr double kGasConstant = 8.314;

    int count = 0;
    SampleTimes times = SampleTimes::Set;
    bool limitsSet = true;
    int32_t firstSeconds = 0; // first and last sample time, seconds since 1970
    int32_t lastSeconds = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    double meanKinetic = 0.0;
    double limitHigh = 0.0;
    double limitLow = 0.0;
    int intervalMinutes = 0;
    int samplesAboveHigh = 0;
    int samplesBelowLow = 0;
    int64_t minutesAboveHigh = 0; // samples above the high limit times the interval
    int64_t minutesBelowLow = 0;
    bool excursion = false; // the first sample outside the limits:
    bool excursionHigh = false;
    int excursionNumber = 0; // its row number, from 1 as the report counts
    int32_t excursionSeconds = 0;
    double excursionCelsius = 0.0;
};

MonitorSummary SummarizeMonitor(const MonitorResults& results, const MonitorSeries& series);

// The summary as (quantity, value) lines for a table or an export: times in ISO 8601, a dot as decimal
// separator, the unit of a value in its quantity. Without temperature samples only the count. What the
// tag does not have set reads "not set (...)" with its reason, never as a value.
std::vector<std::pair<std::string, std::string>> SummaryLines(const MonitorSummary& summary);

// The minutes a summary line's duration stands for, to go beside its text: for the times above the high
// and below the low limit where the limits and the interval are set; none for any other line.
std::optional<int64_t> SummaryLineMinutes(const MonitorSummary& summary, const std::string& quantity);
