#include "IsoTime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace IsoTime {

namespace {

// Two digits of a number 0..99 at text.
void PutTwoDigits(char* text, int value) {
    text[0] = static_cast<char>('0' + value / 10);
    text[1] = static_cast<char>('0' + value % 10);
}

bool TwoDigits(int value) {
    return value >= 0 && value <= 99;
}

} // namespace

LocalText LocalChars(int64_t unixSeconds) {
    LocalText text;
    const std::time_t seconds = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return text;
    }
#ifdef _WIN32 // no tm_gmtoff: the local time read as UTC, less the moment itself
    std::tm asUtc = local;
    const long offset = static_cast<long>(_mkgmtime(&asUtc) - seconds);
#else
    const long offset = local.tm_gmtoff;
#endif
    if (offset % 60 != 0 && gmtime_r(&seconds, &local) == nullptr) {
        return text;
    }
    const int year = local.tm_year + 1900;
    const long minutes = std::labs(offset) / 60;
    char* const c = text.chars;
    if (year >= 0 && year <= 9999 && TwoDigits(local.tm_mon + 1) && TwoDigits(local.tm_mday) &&
        TwoDigits(local.tm_hour) && TwoDigits(local.tm_min) && TwoDigits(local.tm_sec) &&
        minutes / 60 <= 99) {
        // By hand: printf costs several times the conversion itself, and the exports make one a row.
        PutTwoDigits(c, year / 100);
        PutTwoDigits(c + 2, year % 100);
        c[4] = '-';
        PutTwoDigits(c + 5, local.tm_mon + 1);
        c[7] = '-';
        PutTwoDigits(c + 8, local.tm_mday);
        c[10] = 'T';
        PutTwoDigits(c + 11, local.tm_hour);
        c[13] = ':';
        PutTwoDigits(c + 14, local.tm_min);
        c[16] = ':';
        PutTwoDigits(c + 17, local.tm_sec);
        text.length = 19;
        if (offset % 60 != 0) {
            c[text.length++] = 'Z';
        } else {
            c[19] = offset < 0 ? '-' : '+';
            PutTwoDigits(c + 20, static_cast<int>(minutes / 60));
            c[22] = ':';
            PutTwoDigits(c + 23, static_cast<int>(minutes % 60));
            text.length = 25;
        }
        return text;
    }
    int length = std::snprintf(c, sizeof text.chars, "%04d-%02d-%02dT%02d:%02d:%02d", year, local.tm_mon + 1,
                               local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (length < 0 || static_cast<size_t>(length) >= sizeof text.chars) {
        return text;
    }
    if (offset % 60 != 0) {
        length += std::snprintf(c + length, sizeof text.chars - static_cast<size_t>(length), "Z");
    } else {
        length += std::snprintf(c + length, sizeof text.chars - static_cast<size_t>(length), "%c%02ld:%02ld",
                                offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    text.length = std::min(static_cast<size_t>(length), sizeof text.chars - 1);
    return text;
}

std::string Local(int64_t unixSeconds) {
    return std::string(LocalChars(unixSeconds).View());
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
