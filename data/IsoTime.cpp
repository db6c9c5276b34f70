/*
 * Turns Unix seconds into ISO 8601 text in local time, and rewrites such text for display and for
 * spreadsheets. Local makes the text and LocalShown passes it through Spaced, while WallClock and
 * Spaced need nothing but text. No state is kept between calls, and a time that cannot be
 * converted gives an empty string.
 */
#include "IsoTime.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace IsoTime {

std::string Local(int64_t unixSeconds) {
    const std::time_t seconds = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return {};
    }
#ifdef _WIN32 // no tm_gmtoff: the local time read as UTC, less the moment itself
    std::tm asUtc = local;
    const long offset = static_cast<long>(_mkgmtime(&asUtc) - seconds);
#else
    const long offset = local.tm_gmtoff;
#endif
    // With odd seconds in the offset, local is filled again with the UTC fields, which the "Z"
    // form needs.
    if (offset % 60 != 0 && gmtime_r(&seconds, &local) == nullptr) {
        return {};
    }
    char text[64];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                               local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (offset % 60 != 0) {
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "Z");
    } else {
        // The sign is written apart from the hours, which would lose it below one hour: -1800
        // gives 30 minutes and "-00:30".
        const long minutes = std::labs(offset) / 60;
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%c%02ld:%02ld",
                      offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return text;
}

std::string LocalShown(int64_t unixSeconds) {
    return Spaced(Local(unixSeconds));
}

std::string WallClock(std::string_view iso) {
    // YYYY-MM-DDTHH:MM:SS
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
    if (iso.size() < kShape.size()) {
        return {};
    }
    for (size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = iso[i] >= '0' && iso[i] <= '9';
        if (kShape[i] == 'd' ? !digit : iso[i] != kShape[i]) {
            return {};
        }
    }
    std::string text(iso.substr(0, kShape.size()));
    text[10] = ' ';
    return text;
}

// The search starts at 10, so the ten characters of a date fit before the T and t - 10 cannot wrap
// below zero.
std::string Spaced(std::string text) {
    auto digits = [&text](size_t at, size_t count) {
        for (size_t i = at; i < at + count; ++i) {
            if (i >= text.size() || text[i] < '0' || text[i] > '9')
                return false;
        }
        return true;
    };
    // YYYY-MM-DDTHH:MM
    for (size_t t = text.find('T', 10); t != std::string::npos; t = text.find('T', t + 1)) {
        if (digits(t - 10, 4) && text[t - 6] == '-' && digits(t - 5, 2) && text[t - 3] == '-' &&
            digits(t - 2, 2) && digits(t + 1, 2) && t + 3 < text.size() && text[t + 3] == ':')
            text[t] = ' ';
    }
    return text;
}

} // namespace IsoTime
