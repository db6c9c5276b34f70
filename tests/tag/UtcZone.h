#pragma once

#include <cstdlib>
#include <ctime>

// Tag dates are shown in local time; the expected texts are written for UTC.
inline void PinTimeZoneToUtc() {
    setenv("TZ", "UTC", 1);
    tzset();
}
