#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// Tag dates are unsigned 32-bit minutes since 1970-01-01 00:00 UTC. They become a signed 32-bit count of
// seconds (minutes * 60, wrapping as the tag's 32-bit arithmetic does) and are shown in local time.
namespace TagDate {

int32_t MinutesToSeconds(uint32_t minutes);

// strftime of a local date-time with the C locale, whatever locale the process runs in, so month names
// stay English.
std::string FormatLocal(std::time_t seconds, const char* format);

// FormatLocal(seconds, "%d.%m.%Y %H:%M") appended to out without strftime and locale switches, for the
// report's rows; false, and nothing appended, where FormatLocal gives nothing.
bool AppendLocalDayAndMinute(std::string& out, std::time_t seconds);

// Seconds since 1970 of an ISO 8601 date "YYYY-MM-DD" or date and time "YYYY-MM-DDTHH:MM[:SS]" (a blank
// for the T works too), local time unless followed by "Z" or "+HH:MM"/"-HH:MM"; nothing on anything else,
// a day that does not exist included.
std::optional<int64_t> ParseIso(const std::string& text);

} // namespace TagDate
