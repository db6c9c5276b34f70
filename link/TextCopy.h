// Bounded copy of terminated texts into the library's fixed buffers.
#ifndef DRAVLINK_TEXTCOPY_H
#define DRAVLINK_TEXTCOPY_H

#include <cstddef>
#include <cstring>

#include "TempmonVersion.h"

constexpr const char* kVersionText = "Dravlink Version " TEMPMON_VERSION;

// Copies at most capacity-1 characters of source and always terminates destination.
inline void copyText(char* destination, size_t capacity, const char* source) {
    if (capacity == 0) {
        return;
    }
    const size_t length = strnlen(source, capacity - 1);
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

// Copies the library's version text; -1 and nothing copied when it does not fit with its terminator.
inline int copyVersionText(char* text, unsigned capacity, const char* version) {
    const size_t length = std::strlen(version);
    if (text == nullptr || capacity <= length) {
        return -1;
    }
    std::memcpy(text, version, length + 1);
    return 0;
}

#endif
