// Feeds answer bytes to the frame receiver, one byte per transport read.
//  - The input as it is, twice in a row: running out stands for a silent reader (even length) or a
//    reader that hung up (odd length).
//  - The input made into a frame that is cut before its ETX, its data repeated so that the stream
//    reaches far beyond the fuzzer's input limit and the answer length cap: such a frame never counts as
//    an answer.
// After every receive the buffer holds at most the cap.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FrameBytes.h"
#include "STXETX.h"
#include "StatusCodes.h"

namespace {

constexpr int kMaxRepeats = 40; // 40 inputs of 4096 bytes are more than twice the cap

class ScriptedTransport : public STXETX {
public:
    ScriptedTransport(std::string bytes, TransportResult atEnd) : bytes(std::move(bytes)), atEnd(atEnd) {}

    TransportResult empfange(char* out, int* count) override {
        for (int i = 0; i < *count; ++i) {
            if (position == bytes.size()) {
                return atEnd;
            }
            out[i] = bytes[position++];
        }
        return TransportResult::Ok;
    }

private:
    std::string bytes;
    TransportResult atEnd;
    size_t position = 0;
};

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

void checkBuffer(const ScriptedTransport& link) {
    check(link.receiveCapacity() <= kMaxReceiveCapacity, "receive buffer beyond the cap");
    check(std::strlen(link.rxBuffer) <= static_cast<size_t>(DRAVLINK_MAX_ANSWER_LENGTH),
          "answer beyond the cap");
}

void arbitraryBytes(const uint8_t* data, size_t size) {
    ScriptedTransport link(std::string(reinterpret_cast<const char*>(data), size),
                           size % 2 == 0 ? TransportResult::TimedOut : TransportResult::LinkLost);
    // Two frames in a row: the second starts with the buffer the first one grew.
    for (int frame = 0; frame < 2; ++frame) {
        const int code = link.stxetxEmpfange();
        const bool known = code == DRAVLINK_OK || code == DRAVLINK_TIMEOUT ||
                           code == DRAVLINK_CHECKSUM_ERROR || code == DRAVLINK_MISSING_CONTROL ||
                           code == DRAVLINK_MISSING_CHECKSUM || code == DRAVLINK_LINK_LOST ||
                           code == DRAVLINK_OVERFLOW;
        check(known, "unknown receive code");
        check(std::strlen(link.rxBuffer) == static_cast<size_t>(link.aktEmpfDatLaenge()), "text length");
        checkBuffer(link);
        char answer[8];
        link.leseDaten(answer, sizeof answer);
    }
}

// First byte: how often the data repeat; second: the lead (none, ACK or SYN); the rest: the data, whose
// ETX bytes are dropped so that the frame never ends.
void cutFrame(const uint8_t* data, size_t size) {
    if (size < 2) {
        return;
    }
    const int repeats = 1 + data[0] % kMaxRepeats;
    static const char kLeads[] = {0, 0x06, 0x16};
    std::string wire;
    if (kLeads[data[1] % 3] != 0) {
        wire += kLeads[data[1] % 3];
    }
    wire += '\x02';
    std::string body;
    for (size_t i = 2; i < size; ++i) {
        if (data[i] != 0x03) {
            body += static_cast<char>(data[i]);
        }
    }
    for (int i = 0; i < repeats; ++i) {
        wire += body;
    }
    ScriptedTransport link(wire, TransportResult::TimedOut);
    const int code = link.stxetxEmpfange();
    check(code != DRAVLINK_OK && code != DRAVLINK_MISSING_CHECKSUM,
          "a frame cut before ETX passed as an answer");
    checkBuffer(link);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    arbitraryBytes(data, size);
    cutFrame(data, size);
    return 0;
}
