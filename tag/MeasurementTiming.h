#pragma once

#include <string>

// Timer intervals of the measurement page, from the texts the user typed in seconds.
namespace MeasurementTiming {

constexpr int kFallbackPeriodMs = 90000;

// The text's leading decimal number (after optional blanks and sign), 0 when it has none. Values beyond
// the int range saturate.
long LeadingNumber(const std::string& text);

// Load time between start and stop command: seconds * 1000, never negative (a negative timer interval
// would not mean "fire at once").
int LoadTimeMs(const std::string& text);

// Repeat period of a continuous measurement: seconds * 1000, or 90 s when that is below 1 ms.
int RepeatPeriodMs(const std::string& text);

} // namespace MeasurementTiming
