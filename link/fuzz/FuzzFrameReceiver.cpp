// Feeds arbitrary answer bytes to the frame receiver, one byte per transport read; the input running
// out stands for a silent reader (even length) or a reader that hung up (odd length).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "STXETX.h"

namespace {

class ScriptedTransport : public STXETX {
public:
    ScriptedTransport(const uint8_t* data, size_t size) : data(data), size(size) {}

    int empfange(char* bytes, int* count) override {
        for (int i = 0; i < *count; ++i) {
            if (position == size) {
                return size % 2 == 0 ? Status::Timeout : kLinkLost;
            }
            bytes[i] = static_cast<char>(data[position++]);
        }
        return 0;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptedTransport link(data, size);
    // Two frames in a row: the second starts with the buffer the first one grew.
    for (int frame = 0; frame < 2; ++frame) {
        const int code = link.stxetxEmpfange();
        const bool known = code == Status::Ok || code == Status::Timeout || code == Status::ChecksumError ||
                           code == Status::MissingControl || code == Status::MissingChecksum ||
                           code == kLinkLost;
        if (!known || std::strlen(link.rxBuffer) != static_cast<size_t>(link.aktEmpfDatLaenge())) {
            std::abort();
        }
        char answer[8];
        link.leseDaten(answer, sizeof answer);
    }
    return 0;
}
