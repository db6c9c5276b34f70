#pragma once

#include <cstdint>
#include <string>

// Reader side of the wire frame: STX, command bytes, ETX, then one BCC byte that is the XOR of every
// byte from STX to ETX. Bytes outside a frame are ignored, as a reader does with line noise.
class FrameReceiver {
public:
    enum class Result { Pending, Frame, BadChecksum };

    static constexpr uint8_t kStx = 0x02;
    static constexpr uint8_t kEtx = 0x03;
    // Longest command text a frame can carry; anything longer is noise and restarts the search.
    static constexpr std::size_t kMaxCommandLength = 997;

    Result feed(uint8_t byte);
    // The command text of the frame that feed() just reported.
    const std::string& command() const { return command_; }
    void reset();

private:
    enum class State { Idle, Data, Checksum };
    State state_ = State::Idle;
    std::string data_;
    std::string command_;
    uint8_t runningBcc_ = 0;
};
