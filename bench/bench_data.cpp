// Measurement data at the sizes a long continuous run reaches: 100,000 measurements stored one commit
// each into a fresh SQLite file, the same 100,000 exported as CSV, and 100,000 points thinned for a plot
// 1,000 pixel columns wide (part of each redraw, so well inside a 16 ms frame).
#include "BenchLine.h"
#include "HistoryCsv.h"
#include "MeasurementStore.h"
#include "PlotDecimation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr double kInsertTargetUs = 500;    // per record, its own commit
constexpr double kInsertTotalTargetS = 60; // the whole run
constexpr double kExportTargetMs = 1000;
constexpr int kColumns = 1000;
constexpr int kDecimationRuns = 21;
constexpr double kDecimationTargetMs = 4;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    std::string folder =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench-data-XXXXXX";
    // mkdtemp writes the chosen name over the X characters in place, so the paths below can be
    // built from folder only after this call.
    if (mkdtemp(folder.data()) == nullptr) {
        std::printf("bench_data: no scratch folder\n");
        return 1;
    }
    const std::string database = folder + "/measurements.sqlite3";
    const std::string csv = folder + "/history.csv";
    int failures = 0;
    {
        // The store lives in this inner block so that it is destroyed before its folder is removed
        // below.
        MeasurementStore store;
        DataStatus status = store.Open(database);
        if (!status) {
            std::printf("bench_data: %s\n", status.Message().c_str());
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        // The status in the condition ends the run at the first append that fails.
        for (int i = 0; i < kRecords && status; ++i) {
            MeasurementRecord record;
            record.unixTime = 1772438400 + i;
            record.tagUid = "E03E48201A2B3C4D";
            // Records 49, 99, 149 and so on carry a failure text and no temperature or raw sample,
            // which makes 2,000 of the 100,000.
            if (i % 50 == 49) {
                record.failure = "Bat Error";
            } else {
                // Values repeat every 40 records, from 20 to 29.75 in quarter degrees: record 41
                // gets 20.25 and raw sample 121.
                record.celsius = 20 + (i % 40) * 0.25;
                record.rawSample = 120 + i % 40;
            }
            record.loadTimeMs = 3000;
            record.reader = "RKB";
            record.port = "COM6";
            status = store.Append(record);
        }
        const double seconds = SecondsSince(start);
        if (!status) {
            std::printf("bench_data: %s\n", status.Message().c_str());
            ++failures;
        }
        std::printf("%d records, one commit each: %.2f s\n", kRecords, seconds);
        // 20 s for the run would print as 200 us a record. At the 500 us target the run takes 50
        // s, so this limit is tighter than the 60 s total.
        PrintBenchLine("store_insert_per_record", seconds / kRecords * 1e6, "us", "<=", kInsertTargetUs);
        PrintBenchLine("store_insert_100k_total", seconds, "s", "<=", kInsertTotalTargetS);

        const auto exportStart = std::chrono::steady_clock::now();
        status = HistoryCsv::Export(store, MeasurementStore::kAllSessions, csv, false);
        const double exportSeconds = SecondsSince(exportStart);
        // A failed export is counted and the run goes on, so the thinning below is still measured.
        if (!status) {
            std::printf("bench_data: %s\n", status.Message().c_str());
            ++failures;
        }
        PrintBenchLine("history_csv_export_100k", exportSeconds * 1000, "ms", "<=", kExportTargetMs);
    }
    std::system(("rm -rf '" + folder + "'").c_str());

    std::vector<PlotPoint> points;
    for (int i = 0; i < kRecords; ++i) {
        // Points lie one second apart on a sine between 15 and 25, one wave taking about 1,885
        // points; every fiftieth is flagged, at the same places as the failed records above.
        points.push_back({1772438400.0 + i, 20 + 5 * std::sin(i / 300.0), i % 50 == 49});
    }
    std::vector<double> runs;
    size_t kept = 0;
    for (int run = 0; run < kDecimationRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // The range spans all the points, about 100 to a column.
        kept = DecimateForPlot(points, points.front().x, points.back().x, kColumns).size();
        runs.push_back(SecondsSince(start));
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%d points to %zu for %d columns\n", kRecords, kept, kColumns);
    // With 21 sorted runs, index 10 is the true middle, so a few slow runs do not shift the
    // figure.
    PrintBenchLine("decimate_100k_points_median", runs[runs.size() / 2] * 1000, "ms",
                   "<=", kDecimationTargetMs);
    // Only store and export errors change the exit code; a missed target shows only in its BENCH
    // line.
    return failures == 0 ? 0 : 1;
}
