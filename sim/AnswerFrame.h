#pragma once

#include <string>

// How an answer goes onto the wire; everything but Normal is a fault that tests ask for.
enum class WireFault { Normal, Nak, BadChecksum, NoChecksum, NoStx, Cut };

// Builds the bytes of one reader answer: ACK, STX, data, ETX and the XOR checksum of ACK to ETX.
class AnswerFrame {
public:
    static constexpr char kAck = 0x06;
    static constexpr char kNak = 0x15;

    static std::string framed(const std::string& data, WireFault fault = WireFault::Normal);
    static std::string nak() { return std::string(1, kNak); }
    static char checksum(const std::string& bytes);
};
