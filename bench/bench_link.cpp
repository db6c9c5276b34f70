// Exchange cost of the library over a pseudo-terminal:
//  (a) the reader paces a 64-block read answer at 230400 bit/s: request wall time / answer wire time;
//  (b) the reader answers at once: CPU time of the calling thread per answer byte.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "BenchLine.h"
#include "FakeReader.h"
#include "dravlink.h"

namespace {

constexpr unsigned long kBaud = 230400;
constexpr int kBitsPerByte = 10;
constexpr int kBlocks = 64;
constexpr int kPacedRuns = 20;
constexpr int kUnpacedRuns = 300;
constexpr double kWallRatioTarget = 1.02;
constexpr double kCpuPerByteTargetUs = 5.0;
char kPort[] = "COM1";
// sizeof counts the terminating NUL, so exchange() passes sizeof kCommand - 1, which is 9
// characters.
char kCommand[] = "4C12003Fn";

// An answer the size of a 64-block read: ACK, STX, "A", the blocks as hex digits, "y", ETX, BCC.
std::string blockReadAnswer() {
    std::string data = "A";
    for (int block = 0; block < kBlocks; ++block) {
        // Eight hex digits and the NUL fill the 9 chars exactly: block 0 gives 00C0FFEE, block 1
        // gives 00C10FEE.
        char word[9];
        std::snprintf(word, sizeof word, "%08X", 0x1000u * block + 0x0C0FFEEu);
        data += word;
    }
    data += "y";
    // The leading "A" is left out of what frame() gets: 64 * 8 digits and the "y", 513 characters.
    return FakeReader::frame(data.substr(1), 0x06);
}

// This clock stands still while the thread is blocked and leaves out other threads, so waiting for
// the answer costs nothing here.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

bool exchange() {
    char answer[1024];
    // Goes in as the capacity of the buffer, 1024 bytes, which must stay larger than the answer.
    int length = sizeof answer;
    return request(kPort, kCommand, sizeof kCommand - 1, answer, &length) == 0;
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; with 20 values it
// takes index 10, the upper of the two middle ones.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void pacedRatio(FakeReader& reader, const std::string& answer) {
    // At 10 bits a byte, 576 bytes would take 576 * 10 / 230400 = 25 ms.
    const double wireSeconds = static_cast<double>(answer.size()) * kBitsPerByte / kBaud;
    std::vector<double> ratios;
    for (int run = 0; run < kPacedRuns; ++run) {
        // Handed over anew for each run and before the clock starts, so that preparing the answer
        // is not part of the wall time.
        reader.replyPaced(answer, kBaud);
        const auto start = std::chrono::steady_clock::now();
        if (!exchange()) {
            std::printf("paced exchange failed: %s\n", errtxt);
            return;
        }
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        ratios.push_back(wall.count() / wireSeconds);
    }
    const double ratio = median(ratios);
    std::printf("paced %lu bit/s, %zu answer bytes (wire %.2f ms): wall/wire median %.4f, worst %.4f "
                "(target <= %.2f) %s\n",
                kBaud, answer.size(), wireSeconds * 1e3, ratio,
                *std::max_element(ratios.begin(), ratios.end()), kWallRatioTarget,
                ratio <= kWallRatioTarget ? "OK" : "MISSED");
    PrintBenchLine("link_paced_wall_per_wire", ratio, "ratio", "<=", kWallRatioTarget);
}

void unpacedCpu(FakeReader& reader, const std::string& answer) {
    double cpu = 0;
    for (int run = 0; run < kUnpacedRuns; ++run) {
        reader.reply(answer);
        const double before = threadCpuSeconds();
        if (!exchange()) {
            std::printf("unpaced exchange failed: %s\n", errtxt);
            return;
        }
        cpu += threadCpuSeconds() - before;
    }
    // As an example, 0.3 s over 300 runs is 1 ms a run; with 500 answer bytes that makes 2 us per
    // byte.
    const double perByteUs = cpu / kUnpacedRuns / static_cast<double>(answer.size()) * 1e6;
    std::printf("unpaced, %zu answer bytes: CPU %.3f us per answer byte (target <= %.1f) %s\n", answer.size(),
                perByteUs, kCpuPerByteTargetUs, perByteUs <= kCpuPerByteTargetUs ? "OK" : "MISSED");
    PrintBenchLine("link_cpu_per_answer_byte", perByteUs, "us/byte", "<=", kCpuPerByteTargetUs);
}

} // namespace

int main() {
    FakeReader reader;
    reader.mapToCom(1);
    // The first failing call ends the chain. The port gets the same rate at which replyPaced()
    // sends.
    if (openPort(kPort) != 0 || setBaud(kPort, kBaud) != 0 || setTimeout(kPort, 1000) != 0) {
        std::printf("cannot open the fake reader: %s\n", errtxt);
        return 1;
    }
    const std::string answer = blockReadAnswer();
    pacedRatio(reader, answer);
    unpacedCpu(reader, answer);
    closePort(kPort);
    return 0;
}
