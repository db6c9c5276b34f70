#include "MonitorSummary.h"

#include "IsoTime.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr double kKelvinAtZeroCelsius = 273.15;

std::string Decimal(double value, int decimals) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

std::string Duration(int64_t minutes) {
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

} // namespace

MonitorSummary SummarizeMonitor(const MonitorResults& results, const MonitorSeries& series) {
    MonitorSummary summary;
    summary.limitHigh = results.tempLimitHigh;
    summary.limitLow = results.tempLimitLow;
    summary.intervalMinutes = results.monInterval;
    double sum = 0.0;
    double arrheniusSum = 0.0;
    const double energyOverR = MonitorSummary::kActivationEnergy / MonitorSummary::kGasConstant;
    for (const MonitorSample& sample : series.samples) {
        if (!sample.hasTemperature) {
            continue;
        }
        const double celsius = sample.celsius;
        if (summary.count == 0) {
            summary.firstSeconds = sample.Seconds();
            summary.minimum = celsius;
            summary.maximum = celsius;
        }
        ++summary.count;
        summary.lastSeconds = sample.Seconds();
        summary.minimum = std::min(summary.minimum, celsius);
        summary.maximum = std::max(summary.maximum, celsius);
        sum += celsius;
        arrheniusSum += std::exp(-energyOverR / (celsius + kKelvinAtZeroCelsius));
        const bool above = celsius > summary.limitHigh;
        const bool below = celsius < summary.limitLow;
        summary.minutesAboveHigh += above ? summary.intervalMinutes : 0;
        summary.minutesBelowLow += below ? summary.intervalMinutes : 0;
        if ((above || below) && !summary.excursion) {
            summary.excursion = true;
            summary.excursionHigh = above;
            summary.excursionSeconds = sample.Seconds();
            summary.excursionCelsius = celsius;
        }
    }
    if (summary.count > 0) {
        summary.mean = sum / summary.count;
        summary.meanKinetic = energyOverR / -std::log(arrheniusSum / summary.count) - kKelvinAtZeroCelsius;
    }
    return summary;
}

std::vector<std::pair<std::string, std::string>> SummaryLines(const MonitorSummary& s) {
    std::vector<std::pair<std::string, std::string>> lines;
    lines.emplace_back("Samples", std::to_string(s.count));
    if (s.count == 0) {
        return lines;
    }
    lines.emplace_back("First sample", IsoTime::Local(s.firstSeconds));
    lines.emplace_back("Last sample", IsoTime::Local(s.lastSeconds));
    const std::pair<const char*, double> temperatures[] = {
        {"Minimum", s.minimum},
        {"Maximum", s.maximum},
        {"Mean", s.mean},
        {"Mean kinetic temperature", s.meanKinetic},
        {"High limit", s.limitHigh},
        {"Low limit", s.limitLow},
    };
    for (const auto& [label, celsius] : temperatures)
        lines.emplace_back(std::string(label) + " [\xC2\xB0" + "C]", Decimal(celsius, 2));
    lines.emplace_back("Time above high limit", Duration(s.minutesAboveHigh));
    lines.emplace_back("Time below low limit", Duration(s.minutesBelowLow));
    if (s.excursion) {
        lines.emplace_back("First excursion", IsoTime::Local(s.excursionSeconds) + " " +
                                                  Decimal(s.excursionCelsius, 2) + " \xC2\xB0" + "C " +
                                                  (s.excursionHigh ? "above" : "below") + " limit");
    } else {
        lines.emplace_back("First excursion", "none");
    }
    return lines;
}
