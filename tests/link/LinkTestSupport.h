// Helpers shared by the library tests: exact byte strings and a clean link table per test.
#ifndef TESTS_LINK_LINKTESTSUPPORT_H
#define TESTS_LINK_LINKTESTSUPPORT_H

#include <gtest/gtest.h>
#include <string>

#include "dravlink.h"

// Port names as the non-const char* the C interface takes.
inline char* name(const char* text) {
    return const_cast<char*>(text);
}
inline char* missingName() {
    return reinterpret_cast<char*>(~uintptr_t{0});
}

inline std::string bytes(std::initializer_list<int> values) {
    std::string result;
    for (int value : values) {
        result += static_cast<char>(value);
    }
    return result;
}

inline void closeAllLinks() {
    while (closePort(name("ALL")) == 0) {
    }
}

// Per-byte receive timeout of the tests: short, but long enough for a loaded machine.
constexpr unsigned kTestTimeoutMs = 150;

#endif
