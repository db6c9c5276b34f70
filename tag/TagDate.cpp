/*
 * Converts between tag minutes, seconds since 1970 and date texts. Formatting goes through
 * localtime_r, with a hand-written path for the common day-and-minute form that falls back to
 * FormatLocal for unusual years. Parsing walks the text with one position index, checks the
 * calendar itself and only then lets the C library turn the fields into seconds.
 */
#include "TagDate.h"

#include "CLocaleScope.h"

#include <array>
#include <cerrno>

#ifdef _WIN32
#define timegm _mkgmtime // the same conversion of a UTC calendar time, by its Windows name
#endif

namespace {

constexpr uint32_t kSecondsPerMinute = 60;
constexpr size_t kDateBufferSize = 128;

// Digits of a fixed count at text[at...]; false when they are not all there.
bool Digits(const std::string& text, size_t at, size_t count, int& value) {
    // The length is checked before value is touched; a character other than 0 to 9 later on leaves
    // the digits read so far in value.
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

namespace TagDate {

int32_t MinutesToSeconds(uint32_t minutes) {
    // The product wraps in unsigned arithmetic before the cast: 35791394 minutes still give
    // 2147483640, but 35791395 give -2147483596.
    return static_cast<int32_t>(minutes * kSecondsPerMinute);
}

std::string FormatLocal(std::time_t seconds, const char* format) {
    CLocaleScope cLocale;
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return {};
    }
    char text[kDateBufferSize];
    const size_t length = std::strftime(text, sizeof text, format, &local);
    // strftime returns 0 when the result does not fit, and the buffer's content is then
    // unspecified; the length of 0 makes that an empty string.
    return std::string(text, length);
}

bool AppendLocalDayAndMinute(std::string& out, std::time_t seconds) {
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return false;
    }
    const int year = local.tm_year + 1900;
    // The code below splits the year into two pairs of digits, which works for four-digit years
    // only.
    if (year < 1000 || year > 9999) {
        const std::string text = FormatLocal(seconds, "%d.%m.%Y %H:%M");
        out += text;
        return !text.empty();
    }
    // dd.mm.yyyy hh:mm; every field of a struct tm from localtime_r is within two digits.
    const auto two = [](int value) {
        return std::array<char, 2>{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
    };
    const std::array<char, 2> day = two(local.tm_mday);
    const std::array<char, 2> month = two(local.tm_mon + 1);
    const std::array<char, 2> century = two(year / 100);
    const std::array<char, 2> yearOfCentury = two(year % 100);
    const std::array<char, 2> hour = two(local.tm_hour);
    const std::array<char, 2> minute = two(local.tm_min);
    const char text[] = {
        day[0],           day[1],           '.', month[0], month[1], '.', century[0], century[1],
        yearOfCentury[0], yearOfCentury[1], ' ', hour[0],  hour[1],  ':', minute[0],  minute[1]};
    // The array has no terminating zero, so its length of 16 is passed along.
    out.append(text, sizeof text);
    return true;
}

std::optional<int64_t> ParseIso(const std::string& text) {
    // YYYY-MM-DD, then optionally THH:MM[:SS] (or a space for the T), then Z or +HH:MM / -HH:MM; without
    // a zone the time is local.
    std::tm tm{};
    int year = 0;
    int month = 0;
    int day = 0;
    // Digits vouches for the first four characters only, so the size test has to come before
    // positions 4 and 7 are looked at.
    if (!Digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day)) {
        return std::nullopt;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    size_t at = 10;
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        if (!Digits(text, at + 1, 2, hour) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !Digits(text, at + 4, 2, minute)) {
            return std::nullopt;
        }
        // From 10, the position moves to 16 behind the minutes and to 19 behind the seconds.
        at += 6;
        if (at < text.size() && text[at] == ':') {
            if (!Digits(text, at + 1, 2, second)) {
                return std::nullopt;
            }
            at += 3;
        }
    }
    bool zoned = false;
    int offsetMinutes = 0;
    // A zone needs a time before it. In "2024-05-01Z" the position stays at 10, and the length
    // test below rejects the text.
    if (at < text.size() && text[at] == 'Z' && at + 1 == text.size() && at > 10) {
        zoned = true;
        at += 1;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-') && at > 10) {
        int offsetHours = 0;
        int offsetMins = 0;
        if (!Digits(text, at + 1, 2, offsetHours) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !Digits(text, at + 4, 2, offsetMins) || offsetHours > 23 || offsetMins > 59) {
            return std::nullopt;
        }
        zoned = true;
        // "+02:00" gives 120 and "-01:30" gives -90.
        offsetMinutes = (text[at] == '-' ? -1 : 1) * (offsetHours * 60 + offsetMins);
        at += 6;
    }
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Text left over is refused here. The month is tested before it indexes kDays, where February
    // has 29 days and the leap test removes the extra one.
    if (at != text.size() || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
        (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    if (zoned) {
        // Local time runs ahead of UTC by the offset, so it is subtracted: 12:00+02:00 is 10:00
        // UTC.
        return static_cast<int64_t>(timegm(&tm)) - offsetMinutes * 60;
    }
    // A negative value makes mktime work out itself whether daylight saving applies.
    tm.tm_isdst = -1;
    errno = 0;
    const std::time_t local = std::mktime(&tm);
    // -1 is also the valid second before 1970 began, so errno, cleared above, has to confirm the
    // failure.
    if (local == static_cast<std::time_t>(-1) && errno != 0) {
        return std::nullopt;
    }
    return static_cast<int64_t>(local);
}

} // namespace TagDate
