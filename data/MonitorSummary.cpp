/*
 * Reduces a monitor's sample series and its limits to one set of figures, then renders those
 * figures as label and value pairs. SummarizeMonitor makes a single pass over the samples and
 * leaves its results in a MonitorSummary; SummaryLines and SummaryLineMinutes read only that
 * summary, so it has to be filled first. The two readers share the label constants, which lets a
 * caller take a line's label and ask for its duration as a plain number of minutes.
 */
#include "MonitorSummary.h"

#include "IsoTime.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr double kKelvinAtZeroCelsius = 273.15;

// Gives an empty string when the fixed notation does not fit the 64 characters, as with a value
// near 1e308. std::to_chars ignores the locale, so the decimal separator is a point everywhere.
std::string Decimal(double value, int decimals) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

// Hours are not carried into days: 135 gives "2 h 15 min" and 1500 gives "25 h 0 min".
std::string Duration(int64_t minutes) {
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

// The two labels below are also the keys that SummaryLineMinutes compares with, so line and lookup
// must keep using the same constants.
constexpr const char* kLimitsNotSet = "limits not set";
constexpr const char* kTimeAbove = "Time above high limit";
constexpr const char* kTimeBelow = "Time below low limit";

// The time a count of samples stands for; without an interval only the count.
std::string TimeOutside(const MonitorSummary& s, int samples, int64_t minutes) {
    if (!s.limitsSet) {
        return kLimitsNotSet;
    }
    // With an interval of 0 the minutes are 0 however many samples lie outside, so the count is
    // shown instead.
    if (s.intervalMinutes == 0) {
        return std::to_string(samples) + (samples == 1 ? " sample" : " samples") + " (interval 0)";
    }
    return Duration(minutes);
}

} // namespace

MonitorSummary SummarizeMonitor(const MonitorResults& results, const MonitorSeries& series) {
    MonitorSummary summary;
    summary.times = series.times;
    summary.limitsSet = TemperatureLimitsSet(results);
    summary.limitHigh = results.tempLimitHigh;
    summary.limitLow = results.tempLimitLow;
    summary.intervalMinutes = results.monInterval;
    double sum = 0.0;
    double arrheniusSum = 0.0;
    const double energyOverR = MonitorSummary::kActivationEnergy / MonitorSummary::kGasConstant;
    int number = 0;
    for (const MonitorSample& sample : series.samples) {
        // Counted before the skip, so an excursion's number is its 1-based place in the whole
        // series: with no value, 5.0 and 9.0 against a high limit of 8.0, it is 3 while count is
        // 2.
        ++number;
        if (!sample.hasTemperature) {
            continue;
        }
        const double celsius = sample.celsius;
        // The first measured value seeds both extremes; otherwise the summary's initial values
        // would compete with the samples.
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
        // The exponent needs kelvin. Warmer samples add disproportionately more, which sets this
        // mean apart from the arithmetic one.
        arrheniusSum += std::exp(-energyOverR / (celsius + kKelvinAtZeroCelsius));
        // A value equal to a limit is still within it.
        const bool above = summary.limitsSet && celsius > summary.limitHigh;
        const bool below = summary.limitsSet && celsius < summary.limitLow;
        summary.samplesAboveHigh += above ? 1 : 0;
        summary.samplesBelowLow += below ? 1 : 0;
        // Only the first sample outside is kept here; later ones just raise the counters.
        if ((above || below) && !summary.excursion) {
            summary.excursion = true;
            summary.excursionHigh = above;
            summary.excursionNumber = number;
            summary.excursionSeconds = sample.Seconds();
            summary.excursionCelsius = celsius;
        }
    }
    // Each sample outside stands for one full interval, so 3 samples at 15 minutes give 45.
    // Widening comes before the multiplication, so the product is formed in 64 bits.
    summary.minutesAboveHigh = int64_t{summary.samplesAboveHigh} * summary.intervalMinutes;
    summary.minutesBelowLow = int64_t{summary.samplesBelowLow} * summary.intervalMinutes;
    if (summary.count > 0) {
        summary.mean = sum / summary.count;
        // Inverts the averaged exponential: its logarithm is -energyOverR / T, which is solved for
        // T and brought back to Celsius.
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
    const bool timesSet = s.times == SampleTimes::Set;
    lines.emplace_back("First sample", timesSet ? IsoTime::Local(s.firstSeconds) : SampleTimesNote(s.times));
    lines.emplace_back("Last sample", timesSet ? IsoTime::Local(s.lastSeconds) : SampleTimesNote(s.times));
    // The literal is split because a hex escape takes in every hex digit that follows, and the C
    // would become part of \xB0.
    const std::string celsiusUnit = " [\xC2\xB0"
                                    "C]";
    const std::pair<const char*, double> temperatures[] = {
        {"Minimum", s.minimum},
        {"Maximum", s.maximum},
        {"Mean", s.mean},
        {"Mean kinetic temperature", s.meanKinetic},
    };
    for (const auto& [label, celsius] : temperatures)
        lines.emplace_back(label + celsiusUnit, Decimal(celsius, 2));
    lines.emplace_back("High limit" + celsiusUnit, s.limitsSet ? Decimal(s.limitHigh, 2) : "not set");
    lines.emplace_back("Low limit" + celsiusUnit, s.limitsSet ? Decimal(s.limitLow, 2) : "not set");
    lines.emplace_back(kTimeAbove, TimeOutside(s, s.samplesAboveHigh, s.minutesAboveHigh));
    lines.emplace_back(kTimeBelow, TimeOutside(s, s.samplesBelowLow, s.minutesBelowLow));
    if (!s.limitsSet) {
        lines.emplace_back("First excursion", kLimitsNotSet);
    } else if (!s.excursion) {
        lines.emplace_back("First excursion", "none");
    } else {
        // Time and temperature on lines of their own, so neither value is long enough to be cut.
        lines.emplace_back("First excursion",
                           timesSet ? IsoTime::Local(s.excursionSeconds)
                                    : "sample " + std::to_string(s.excursionNumber) + " (time not set)");
        lines.emplace_back("First excursion" + celsiusUnit,
                           Decimal(s.excursionCelsius, 2) +
                               (s.excursionHigh ? " above high limit" : " below low limit"));
    }
    return lines;
}

// Returns a value exactly where TimeOutside writes hours and minutes; other labels give nullopt.
std::optional<int64_t> SummaryLineMinutes(const MonitorSummary& s, const std::string& quantity) {
    // As the text: only a duration that the text gives as one.
    if (s.count == 0 || !s.limitsSet || s.intervalMinutes == 0) {
        return std::nullopt;
    }
    if (quantity == kTimeAbove) {
        return s.minutesAboveHigh;
    }
    if (quantity == kTimeBelow) {
        return s.minutesBelowLow;
    }
    return std::nullopt;
}
