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
    if (offset % 60 != 0 && gmtime_r(&seconds, &local) == nullptr) {
        return {};
    }
    char text[64];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                               local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (offset % 60 != 0) {
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "Z");
    } else {
        const long minutes = std::labs(offset) / 60;
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%c%02ld:%02ld",
                      offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return text;
}

} // namespace IsoTime
