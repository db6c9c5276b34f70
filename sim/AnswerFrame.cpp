#include "AnswerFrame.h"

namespace {
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
// Flipping these bits can never leave a checksum intact.
constexpr char kChecksumSpoiler = 0x5A;
// A cut answer breaks off before the status characters that hosts check.
constexpr std::size_t kCutLength = 2;
} // namespace

char AnswerFrame::checksum(const std::string& bytes) {
    char bcc = 0;
    for (char c : bytes) {
        bcc ^= c;
    }
    return bcc;
}

std::string AnswerFrame::framed(const std::string& data, WireFault fault) {
    switch (fault) {
    case WireFault::Nak:
        return nak();
    case WireFault::NoStx:
        return data;
    case WireFault::Cut:
        return std::string{kAck, kStx} + data.substr(0, kCutLength);
    default:
        break;
    }
    std::string frame = std::string{kAck, kStx} + data + kEtx;
    char bcc = checksum(frame);
    if (fault == WireFault::NoChecksum) {
        return frame;
    }
    if (fault == WireFault::BadChecksum) {
        bcc ^= kChecksumSpoiler;
    }
    return frame + bcc;
}
