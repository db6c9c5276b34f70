// "Get Monitor Results" of a full tag (monArea 250, 224 records) against readersim paced at 230400 bit/s:
// wall time of the readout, less its one fixed wait (100 ms for the tag to power up), divided by the
// wire time of every byte exchanged. Everything beyond 1.0 is the program's own overhead.
//  - in this process, the readout alone (MonitorReadout);
//  - tempmon-cli read as a script runs it, the report, the samples as CSV and as JSON Lines on a serial
//    reader (a pseudo-terminal) and the report and JSON of a network reader (TCP on loopback inside a
//    network namespace of the benchmark's own): the whole run's wall time (connect, readout, field off,
//    results written, exit) less a process start (tempmon-cli --version) and the power-up, over the wire
//    time of every exchange of the run, both directions (counted from the run's -v console lines).
#include "BenchLine.h"
#include "CReader.h"
#include "MonitorReadout.h"
#include "NetNamespace.h"
#include "ReadoutWire.h"
#include "SimProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <poll.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPort = 1;
constexpr int kRuns = 7;
constexpr double kRatioTarget = 1.10;
constexpr double kCliRatioTarget = 1.02;
constexpr int kCliRuns = 7;
constexpr int kStartRuns = 15;

// Counts the bytes of every exchange from the reader console lines.
class WireCounter : public ConsoleSink {
public:
    explicit WireCounter(const CReader*& reader) : m_reader(reader) {}
    void Append(const char* text) override {
        if (m_reader != nullptr)
            bytes += WireBytesOf(text, m_reader->CurrentTextLength());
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

using Clock = std::chrono::steady_clock;

struct CliRun {
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the run, which a busy machine hardly changes
    int exitCode = -1;
    std::string out;
    std::string err;
};

// tempmon-cli with the given arguments to its end, both outputs read as they come.
CliRun RunCli(const std::vector<std::string>& args) {
    CliRun run;
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return run;
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        ::close(out[1]);
        ::close(err[1]);
        std::vector<std::string> copies = args;
        std::vector<char*> argv{const_cast<char*>(TEMPMON_CLI_PATH)};
        for (std::string& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(TEMPMON_CLI_PATH, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            char chunk[65536];
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                texts[i]->append(chunk, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The bytes on the wire of every exchange in a run's -v console lines. An answer line shows control
// characters and blanks as names ("[SP]"), one byte each.
size_t WireBytesOfConsole(const std::string& lines) {
    static const std::regex kNamedByte(R"(\[[A-Z]{2,3}\])");
    size_t bytes = 0;
    std::istringstream stream(lines);
    for (std::string line; std::getline(stream, line);) {
        if (line.rfind("RX << ", 0) == 0) {
            const std::string answer = std::regex_replace(line.substr(6), kNamedByte, "#");
            bytes += WireBytesOf(line.c_str(), static_cast<int>(answer.size()));
        } else {
            bytes += WireBytesOf((line + "\n").c_str(), 0);
        }
    }
    return bytes;
}

struct CliFigure {
    const char* name;
    const char* what;
    std::vector<std::string> args;
};

// The median ratio of one kind of CLI readout; 0 when a run failed.
double CliRatio(const CliFigure& figure, const std::string& port, double startSeconds) {
    std::vector<std::string> counted = {"-v", "--port", port};
    counted.insert(counted.end(), figure.args.begin(), figure.args.end());
    const CliRun probe = RunCli(counted);
    const size_t wireBytes = WireBytesOfConsole(probe.err);
    if (probe.exitCode != 0 || wireBytes == 0) {
        std::printf("bench_results: tempmon-cli %s failed (%d): %s\n", figure.what, probe.exitCode,
                    probe.err.c_str());
        return 0;
    }
    std::vector<std::string> args = {"--port", port};
    args.insert(args.end(), figure.args.begin(), figure.args.end());
    std::vector<double> ratios;
    std::vector<double> walls;
    std::vector<double> cpus;
    size_t outBytes = 0;
    for (int run = 0; run < kCliRuns; ++run) {
        const CliRun timed = RunCli(args);
        if (timed.exitCode != 0) {
            std::printf("bench_results: tempmon-cli %s failed (%d)\n", figure.what, timed.exitCode);
            return 0;
        }
        outBytes = timed.out.size();
        walls.push_back(timed.seconds);
        cpus.push_back(timed.cpuSeconds);
        ratios.push_back((timed.seconds - startSeconds - MonitorReadout::kPowerUpMs / 1000.0) /
                         (WireMs(wireBytes) / 1000.0));
    }
    const double ratio = Median(ratios);
    std::printf(
        "tempmon-cli %s: %zu bytes on the wire (%.1f ms), wall median %.1f ms (CPU %.1f ms), %zu bytes "
        "of results; (wall - start - power-up) / wire median %.3f, worst %.3f (target <= %.2f) %s\n",
        figure.what, wireBytes, WireMs(wireBytes), Median(walls) * 1e3, Median(cpus) * 1e3, outBytes, ratio,
        *std::max_element(ratios.begin(), ratios.end()), kCliRatioTarget,
        ratio <= kCliRatioTarget ? "OK" : "MISSED");
    PrintBenchLine(figure.name, ratio, "ratio", "<=", kCliRatioTarget);
    return ratio;
}

bool CliFigures() {
    std::vector<double> starts;
    std::vector<double> startCpus;
    for (int run = 0; run < kStartRuns; ++run) {
        const CliRun version = RunCli({"--version"});
        if (version.exitCode != 0) {
            std::printf("bench_results: tempmon-cli --version failed\n");
            return false;
        }
        starts.push_back(version.seconds);
        startCpus.push_back(version.cpuSeconds);
    }
    const double startSeconds = Median(starts);
    std::printf("tempmon-cli process start (--version): median %.2f ms (CPU %.2f ms)\n", startSeconds * 1e3,
                Median(startCpus) * 1e3);

    bool ok = true;
    {
        SimProcess sim({"--family", "RKB", "--baud", std::to_string(kBaud), "--image",
                        SimProcess::imagePath("full-monitor.img")});
        sim.mapToCom(kPort);
        const std::string port = "COM" + std::to_string(kPort);
        for (const CliFigure& figure :
             {CliFigure{"cli_read_report_wall_per_wire", "read (report)", {"read"}},
              CliFigure{"cli_read_csv_wall_per_wire", "read --csv", {"read", "--csv"}},
              CliFigure{"cli_read_json_wall_per_wire", "--json read", {"--json", "read"}}})
            ok = CliRatio(figure, port, startSeconds) > 0 && ok;
    }

    const std::string why = NetNamespace::Unavailable();
    if (!why.empty()) {
        std::printf("bench_results: no network reader figures: %s\n", why.c_str());
        return ok;
    }
    NetNamespace space;
    space.Enter();
    {
        SimProcess sim({"--family", "RKB", "--baud", std::to_string(kBaud), "--tcp", "2101", "--image",
                        SimProcess::imagePath("full-monitor.img")});
        for (const CliFigure& figure :
             {CliFigure{"cli_net_read_report_wall_per_wire", "read (report), network reader", {"read"}},
              CliFigure{
                  "cli_net_read_json_wall_per_wire", "--json read, network reader", {"--json", "read"}}})
            ok = CliRatio(figure, "127.0.0.1", startSeconds) > 0 && ok;
    }
    space.Leave();
    return ok;
}

} // namespace

int main() {
    PrintLoadAverage("bench_results");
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

    const bool cli = CliFigures();
    PrintLoadAverage("bench_results");
    return cli ? 0 : 1;
}
