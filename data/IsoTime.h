#pragma once

#include <cstdint>
#include <string>

namespace IsoTime {

// ISO 8601 local date and time with the zone's UTC offset at that instant, e.g.
// "2026-03-02T09:05:00+01:00". A zone whose offset is not whole minutes (old local mean times) gives the
// UTC form "...Z" instead, since ISO 8601 offsets have no seconds.
std::string Local(int64_t unixSeconds);

} // namespace IsoTime
