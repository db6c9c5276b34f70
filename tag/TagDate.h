#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Tag dates are unsigned 32-bit minutes since 1970-01-01 00:00 UTC. They become a signed 32-bit count of
// seconds (minutes * 60, wrapping as the tag's 32-bit arithmetic does) and are shown in local time.
namespace TagDate {

int32_t MinutesToSeconds(uint32_t minutes);

// strftime of a local date-time with the C locale, whatever locale the process runs in, so month names
// stay English.
std::string FormatLocal(std::time_t seconds, const char* format);

} // namespace TagDate
