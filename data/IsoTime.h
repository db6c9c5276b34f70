#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace IsoTime {

// ISO 8601 local date and time with the zone's UTC offset at that instant, e.g.
// "2026-03-02T09:05:00+01:00". A zone whose offset is not whole minutes (old local mean times) gives the
// UTC form "...Z" instead, since ISO 8601 offsets have no seconds.
std::string Local(int64_t unixSeconds);

// The same with a space between date and time ("2026-03-02 09:05:00+01:00"), as the window shows every
// date and time.
std::string LocalShown(int64_t unixSeconds);

// The date and time of an ISO 8601 time as its clock read there, without the zone
// ("2026-03-02T09:05:00+01:00" gives "2026-03-02 09:05:00"): the form spreadsheets read as a date and
// time. Empty when the text does not begin with such a date and time.
std::string WallClock(std::string_view iso);

// Text with each ISO 8601 date and time in it ("2026-03-02T09:05:00...") given a space for the "T".
std::string Spaced(std::string text);

} // namespace IsoTime
