/*
 * Turns typed seconds into timer intervals by a clamped parse followed by a clamped
 * multiplication, so the final narrowing to int loses nothing.
 */
#include "MeasurementTiming.h"

#include <climits>
#include <cstdlib>

namespace MeasurementTiming {

namespace {
constexpr long kMsPerSecond = 1000;

// Tests the limit before multiplying, since long may be no wider than int: 2147483 s gives
// 2147483000 ms, 2147484 s gives INT_MAX.
long SecondsToMs(long seconds) {
    if (seconds > INT_MAX / kMsPerSecond) {
        return INT_MAX;
    }
    if (seconds < INT_MIN / kMsPerSecond) {
        return INT_MIN;
    }
    return seconds * kMsPerSecond;
}
} // namespace

long LeadingNumber(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) {
        return 0;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return value;
}

int LoadTimeMs(const std::string& text) {
    const long ms = SecondsToMs(LeadingNumber(text));
    return ms < 0 ? 0 : static_cast<int>(ms);
}

// "0.5" parses to 0 and so gets the fallback.
int RepeatPeriodMs(const std::string& text) {
    const long ms = SecondsToMs(LeadingNumber(text));
    return ms < 1 ? kFallbackPeriodMs : static_cast<int>(ms);
}

} // namespace MeasurementTiming
