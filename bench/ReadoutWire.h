#pragma once
// What the readout benchmarks count as wire time: every exchange of "Get Monitor Results" against
// readersim paced at 230400 bit/s, taken from the reader console lines.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

constexpr unsigned long kBaud = 230400;
constexpr int kBitsPerByte = 10;
constexpr int kFrameBytes = 3; // STX, ETX, checksum around a command; ACK (shown as A), STX, ETX, checksum

// The bytes on the wire one console line stands for: a command sent ("TX >> S..." and its newline) or an
// answer of answerLength characters, each with its frame; 0 for any other line.
inline size_t WireBytesOf(const char* line, int answerLength) {
    static const char* const kTxPrefix = "TX >> S";
    static const char* const kRxPrefix = "RX << ";
    if (std::strncmp(line, kTxPrefix, std::strlen(kTxPrefix)) == 0)
        return std::strlen(line) - std::strlen(kTxPrefix) - 1 + kFrameBytes;
    if (std::strncmp(line, kRxPrefix, std::strlen(kRxPrefix)) == 0)
        return static_cast<size_t>(answerLength) + kFrameBytes;
    return 0;
}

inline double WireMs(size_t bytes) {
    return static_cast<double>(bytes) * kBitsPerByte / kBaud * 1e3;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
