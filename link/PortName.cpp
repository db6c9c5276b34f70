/*
 * Sorts a port name into a kind and extracts its COM number, without opening anything. parse()
 * derives both independently from the same text, so they can differ: "CO1" is Serial but has
 * number 0. No input is refused with an error; unsuitable names show as Invalid or 0.
 */
#include "PortName.h"

#include <cctype>
#include <cstdlib>

namespace {

// The prefix must be in capitals, as only the text is converted.
bool startsWithIgnoringCase(const std::string& text, const char* prefix, size_t length) {
    if (text.size() < length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

PortKind kindOf(const std::string& text) {
    // An empty name starts with no letter: a network name, as the library always took it.
    if (text[0] == '/' || startsWithIgnoringCase(text, "COM", 2)) {
        return PortKind::Serial;
    }
    if (startsWithIgnoringCase(text, "USB", 2)) {
        return PortKind::Usb;
    }
    if (startsWithIgnoringCase(text, "RS485", 4)) {
        return PortKind::Rs485;
    }
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) {
        return PortKind::Network;
    }
    return PortKind::Invalid;
}

unsigned long comNumberOf(const std::string& text) {
    constexpr size_t kPrefix = 3;
    constexpr size_t kMaxDigits = 9;
    // Nine digits at most keep strtoul() from overflowing; "COM0" also gives 0.
    if (!startsWithIgnoringCase(text, "COM", kPrefix) || text.size() == kPrefix ||
        text.size() > kPrefix + kMaxDigits ||
        text.find_first_not_of("0123456789", kPrefix) != std::string::npos) {
        return 0;
    }
    return std::strtoul(text.c_str() + kPrefix, nullptr, 10);
}

} // namespace

PortName PortName::parse(const std::string& text) {
    PortName name;
    name.m_text = text;
    name.m_kind = kindOf(text);
    name.m_comNumber = comNumberOf(text);
    return name;
}
