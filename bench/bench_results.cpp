// "Get Monitor Results" of a full tag (monArea 250, 224 records) against readersim paced at 230400 bit/s:
// wall time of the readout, less its one fixed wait (100 ms for the tag to power up), divided by the
// wire time of every byte exchanged. Everything beyond 1.0 is the program's own overhead.
#include "BenchLine.h"
#include "CReader.h"
#include "MonitorReadout.h"
#include "ReadoutWire.h"
#include "SimProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kPort = 1;
constexpr int kRuns = 7;
constexpr double kRatioTarget = 1.10;

// Counts the bytes of every exchange from the reader console lines.
class WireCounter : public ConsoleSink {
public:
    explicit WireCounter(const CReader*& reader) : m_reader(reader) {}
    void Append(const char* text) override {
        if (m_reader != nullptr)
            bytes += WireBytesOf(text, m_reader->commandLength);
    }
    size_t bytes = 0;

private:
    const CReader*& m_reader;
};

// The readout with no window: keeps only what the report needs.
class SilentView : public ResultsReadoutView {
public:
    void SetGaugeRange(int) override {}
    void SetGauge(int position) override { gauge = position; }
    void ReplaceText(const char* text) override { reportBytes = std::strlen(text); }
    void ClearText() override { reportBytes = 0; }
    void AppendText(const std::string& text) override { reportBytes += text.size(); }
    void ResetMonitorData() override {}
    int gauge = 0;
    size_t reportBytes = 0;
};

} // namespace

int main() {
    SimProcess sim({"--family", "RKB", "--baud", std::to_string(kBaud), "--image",
                    SimProcess::imagePath("full-monitor.img")});
    sim.mapToCom(kPort);
    const CReader* readerForCounter = nullptr;
    WireCounter counter(readerForCounter);
    CReader reader(&counter);
    readerForCounter = &reader;
    if (!reader.ScanPort(kPort)) {
        std::printf("bench_results: no reader on the simulator\n");
        return 1;
    }

    MonitorResults results;
    std::vector<double> ratios;
    std::vector<double> walls;
    size_t wireBytes = 0;
    size_t reportBytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        SilentView view;
        MonitorReadout readout(reader, results, view);
        counter.bytes = 0;
        const auto start = std::chrono::steady_clock::now();
        const bool done = readout.Run(true, std::time(nullptr));
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        if (!done || view.gauge != MonitorReadout::kGaugeRange) {
            std::printf("bench_results: readout failed at gauge %d\n", view.gauge);
            return 1;
        }
        const double wire = WireMs(counter.bytes) / 1000.0;
        const double busy = wall.count() - MonitorReadout::kPowerUpMs / 1000.0;
        ratios.push_back(busy / wire);
        walls.push_back(wall.count());
        wireBytes = counter.bytes;
        reportBytes = view.reportBytes;
    }
    reader.Disconnect();

    const double ratio = Median(ratios);
    const double wireMs = WireMs(wireBytes);
    std::printf("results readout, monArea 250, %d records, %lu bit/s: %zu bytes on the wire (%.1f ms), "
                "wall %.1f ms incl. %d ms power-up, report %zu bytes\n",
                results.monCounter, kBaud, wireBytes, wireMs, Median(walls) * 1e3, MonitorReadout::kPowerUpMs,
                reportBytes);
    std::printf("results readout: (wall - power-up) / wire median %.3f, worst %.3f (target <= %.2f) %s\n",
                ratio, *std::max_element(ratios.begin(), ratios.end()), kRatioTarget,
                ratio <= kRatioTarget ? "OK" : "MISSED");
    PrintBenchLine("results_readout_wall_per_wire", ratio, "ratio", "<=", kRatioTarget);
    return 0;
}
