#include "TagDate.h"

#include "CLocaleScope.h"

namespace {
constexpr uint32_t kSecondsPerMinute = 60;
constexpr size_t kDateBufferSize = 128;
} // namespace

namespace TagDate {

int32_t MinutesToSeconds(uint32_t minutes) {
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
    return std::string(text, length);
}

} // namespace TagDate
