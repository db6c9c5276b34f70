// A history of 1,000,000 records (sessions of 399,900, 100 and 600,000): tempmon-cli's export of all and
// of the 100-record session against sqlite3 -csv running the same query, each a process of its own (wall
// time and peak RSS from wait4); and the reading of the 600,000-record session for "Plot of" (time,
// value and failure only, thinned as it is read) against sqlite3 reading the same rows, with the peak
// RSS it adds. Each figure is the median of kRuns.
#include "BenchLine.h"
#include "MeasurementStore.h"
#include "PlotDecimation.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr int64_t kSessionRecords[] = {399900, 100, 600000};
constexpr int64_t kStart = 1772438400;
constexpr int kPlotColumns = 4096;

struct Run {
    double seconds = 0;
    double peakMb = 0;
};

// The program with standard output to /dev/null; its wall time and peak RSS.
Run RunProcess(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMb = usage.ru_maxrss / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("bench_history: %s failed (status %d)\n", args[0].c_str(), status);
        run.seconds = -1;
    }
    return run;
}

Run Median(const std::vector<std::string>& args) {
    std::vector<Run> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(RunProcess(args));
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run median = runs[kRuns / 2];
    for (const Run& run : runs)
        median.peakMb = std::max(median.peakMb, run.peakMb);
    return median;
}

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    }
    return 0;
}

// Each session starts with records stored by the store itself; the rest of its records are copies of
// that first one with later ids and times, inserted in one transaction so the file is made in seconds
// rather than one commit a record.
bool MakeHistory(const std::string& path) {
    for (const int64_t count : kSessionRecords) {
        MeasurementStore store;
        DataStatus status = store.Open(path);
        MeasurementRecord record;
        record.unixTime = kStart;
        record.tagUid = "E03E48201A2B3C4D";
        record.celsius = 21.25;
        record.rawSample = 125;
        record.loadTimeMs = 3000;
        record.reader = "RKB";
        record.port = "COM3";
        if (status)
            status = store.Append(record);
        if (!status) {
            std::printf("bench_history: %s\n", status.Message().c_str());
            return false;
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        const std::string sql =
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(count - 1) +
            ") INSERT INTO measurements(session_id, unix_time, time, tag_uid, celsius, failure, raw_sample, "
            "load_time_ms, reader) SELECT m.session_id, m.unix_time + 2 * i, "
            "strftime('%Y-%m-%dT%H:%M:%S+00:00', m.unix_time + 2 * i, 'unixepoch'), m.tag_uid, "
            "CASE WHEN i % 50 = 49 THEN NULL ELSE 20 + (i % 40) * 0.25 END, "
            "CASE WHEN i % 50 = 49 THEN 'Bat Error' END, CASE WHEN i % 50 = 49 THEN NULL ELSE 120 + i % 40 "
            "END, "
            "m.load_time_ms, m.reader FROM n, measurements m WHERE m.id = " +
            std::to_string(record.id) + "; COMMIT;";
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::printf("bench_history: %s\n", error);
            return false;
        }
        sqlite3_close(db);
    }
    return true;
}

void Ratio(const char* name, double value, const char* op, double target) {
    PrintBenchLine(name, value, "x", op, target);
}

} // namespace

int main() {
#ifndef TEMPMON_CLI_PATH
    std::printf("bench_history: built without tempmon-cli\n");
    return 0;
#else
    PrintLoadAverage("bench_history");
    std::string folder =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench-history-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return 1;
    const std::string db = folder + "/measurements.sqlite3";
    // tempmon-cli opens no port here; the COM names lead nowhere all the same.
    for (int n = 1; n <= 9; ++n)
        setenv(("DRAVLINK_COM" + std::to_string(n)).c_str(), (folder + "/missing").c_str(), 1);
    setenv("TZ", "UTC0", 1);
    const auto made = std::chrono::steady_clock::now();
    if (!MakeHistory(db))
        return 1;
    std::printf("bench_history: 1,000,000 records made in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count());

    const std::string columns = "SELECT id, session_id, time, tag_uid, printf('%.2f', celsius), failure, "
                                "raw_sample, load_time_ms, reader FROM measurements ";
    const Run start = Median({TEMPMON_CLI_PATH, "--version"});
    const Run all = Median({TEMPMON_CLI_PATH, "history", "--store", db, "export"});
    const Run allSqlite = Median({"/usr/bin/sqlite3", "-csv", "-header", db, columns + "ORDER BY id"});
    const Run one = Median({TEMPMON_CLI_PATH, "history", "--store", db, "export", "--session", "2"});
    const Run oneSqlite =
        Median({"/usr/bin/sqlite3", "-csv", "-header", db, columns + "WHERE session_id = 2 ORDER BY id"});
    const Run plotSqlite =
        Median({"/usr/bin/sqlite3", db,
                "SELECT unix_time, celsius FROM measurements WHERE session_id = 3 ORDER BY id"});
    int failures = 0;
    for (const Run* run : {&start, &all, &allSqlite, &one, &oneSqlite, &plotSqlite})
        failures += run->seconds < 0;
    std::printf("bench_history: export all %.3f s (sqlite3 %.3f s), %.1f MB (sqlite3 %.1f MB)\n", all.seconds,
                allSqlite.seconds, all.peakMb, allSqlite.peakMb);
    std::printf("bench_history: export one session %.2f ms (sqlite3 %.2f ms, process start %.2f ms)\n",
                one.seconds * 1e3, oneSqlite.seconds * 1e3, start.seconds * 1e3);
    Ratio("export_all_time_vs_sqlite3", all.seconds / allSqlite.seconds, "<=", 1.5);
    PrintBenchLine("export_all_peak_rss", all.peakMb, "MB", "<=", 64);
    // Against 3x sqlite3 plus one process start: the one-session figure is mostly start-up.
    Ratio("export_session_time_vs_3x_sqlite3_plus_start",
          one.seconds / (3 * oneSqlite.seconds + start.seconds), "<=", 1.0);
    PrintBenchLine("export_session_peak_rss", one.peakMb, "MB", "<=", 64);

    // "Plot of" the 600,000-record session, in this process as the window does it.
    std::vector<double> times;
    long addedKb = 0;
    size_t kept = 0;
    for (int i = 0; i < kRuns; ++i) {
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak RSS starts again from now
        const long before = StatusKb("VmHWM:");
        const auto t0 = std::chrono::steady_clock::now();
        MeasurementStore store;
        DataStatus status = store.Open(db);
        int64_t first = 0;
        int64_t last = 0;
        bool any = false;
        if (status)
            status = store.TimeSpan(3, first, last, any);
        PlotThinner thinner(static_cast<double>(first), static_cast<double>(last), kPlotColumns);
        if (status)
            status = store.ForEachPoint(3, [&](int64_t t, std::optional<double> c) {
                thinner.Add({static_cast<double>(t), c.value_or(0.0), !c.has_value()});
                return true;
            });
        kept = thinner.Points().size();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        addedKb = std::max(addedKb, StatusKb("VmHWM:") - before);
        if (!status) {
            std::printf("bench_history: %s\n", status.Message().c_str());
            ++failures;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("bench_history: plot of 600,000 records %.3f s (sqlite3 %.3f s), %zu points kept\n",
                times[kRuns / 2], plotSqlite.seconds, kept);
    Ratio("plot_600k_time_vs_sqlite3", times[kRuns / 2] / plotSqlite.seconds, "<=", 1.5);
    PrintBenchLine("plot_600k_added_peak_rss", addedKb / 1024.0, "MB", "<=", 64);
    PrintLoadAverage("bench_history");
    std::system(("rm -rf '" + folder + "'").c_str());
    return failures == 0 ? 0 : 1;
#endif
}
