// The exported link classes' names and sizes as the library's own code uses them. The sizes come from
// the members themselves, so the installed headers stay the one place that fixes the layout.
#ifndef DRAVLINK_LINKLIMITS_H
#define DRAVLINK_LINKLIMITS_H

#include "USERINST.h"

#include <type_traits>

using TransportResult = USERINST::TransportResult;

constexpr int kPortNameSize = sizeof(USERINST::portName);
constexpr int kStatusTextSize = sizeof(USERINST::currentText);
constexpr int kLinkTextCount = std::extent<decltype(USERINST::linkTexts), 0>::value;
constexpr int kLinkTextSize = std::extent<decltype(USERINST::linkTexts), 1>::value;
constexpr unsigned kDefaultTimeoutMs = 2000;
constexpr unsigned long kDefaultSerialBaud = 9600;

#endif
