/*
 * Splits a byte stream into frames, one byte per feed() call, carrying state_, the text so far and
 * the running XOR between calls. A finished frame, good or bad, leaves its text in command_ until
 * the next one ends.
 */
#include "FrameReceiver.h"

FrameReceiver::Result FrameReceiver::feed(uint8_t byte) {
    switch (state_) {
    case State::Idle:
        if (byte == kStx) {
            data_.clear();
            runningBcc_ = kStx;
            state_ = State::Data;
        }
        return Result::Pending;
    case State::Data:
        // ETX counts too: STX, "1001" and ETX call for a checksum byte of 0x01.
        runningBcc_ ^= byte;
        if (byte == kEtx) {
            state_ = State::Checksum;
        } else if (byte == kStx || data_.size() >= kMaxCommandLength) {
            // A new start byte means the host gave up on the previous frame.
            data_.clear();
            runningBcc_ = kStx;
            state_ = byte == kStx ? State::Data : State::Idle;
        } else {
            data_.push_back(static_cast<char>(byte));
        }
        return Result::Pending;
    case State::Checksum:
        state_ = State::Idle;
        command_ = data_;
        return byte == runningBcc_ ? Result::Frame : Result::BadChecksum;
    }
    return Result::Pending;
}

void FrameReceiver::reset() {
    state_ = State::Idle;
    data_.clear();
}
