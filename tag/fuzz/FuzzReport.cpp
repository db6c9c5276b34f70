// Arbitrary bank images through the decoding and the whole report: the writer must cope with any tag.
#include "MonitorReport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Takes at most the array's size and advances data and size past it; when input runs short, the
// remaining words keep their values.
template <size_t N> void Fill(std::array<uint32_t, N>& words, const uint8_t*& data, size_t& size) {
    const size_t bytes = std::min(size, sizeof(uint32_t) * N);
    std::memcpy(words.data(), data, bytes);
    data += bytes;
    size -= bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // Byte 0 supplies just its lowest bit; 5 bytes of input therefore fill one UID word.
    const bool linkConnected = (data[0] & 1) != 0;
    ++data;
    --size;
    MonitorResults results;
    Fill(results.uidBank.words, data, size);
    Fill(results.monregBank.words, data, size);
    // Runs before the USER and MONDAT fills, so the plan sees input from the first two banks only.
    results.DecodeReadPlan(linkConnected);
    Fill(results.userBank.words, data, size);
    Fill(results.mondatBank.words, data, size);
    results.DecodeAll();
    int raw = 0;
    results.FirstRegularSample(raw);
    WriteMonitorReport(results, 0);
    return 0;
}
