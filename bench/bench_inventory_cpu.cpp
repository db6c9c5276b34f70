// Continuous inventory in the main window against `tempmon-cli inventory --watch 0.1 -v` doing the same
// exchanges with readersim: the processor time each spends per command the reader receives once under way,
// taken in turns of the same length so the machine's load weighs on both alike. The window runs its own event
// loop on a virtual display of its own, with the console closed.
#include "BenchLine.h"
#include "BenchSandbox.h"
#include "FrameDriver.h"
#include "InventoryPage.h"
#include "OwnDisplay.h"
#include "SimProcess.h"
#include "WindowDriver.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kPort = 1;
constexpr int kRounds = 3;
constexpr int kRoundMs = 10000;
constexpr int kSettleMs = 1500;
constexpr double kRatioTarget = 3.0;

double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double OwnCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

// The window's own event loop, as a user's, for ms.
void RunLoop(int ms) {
    wxGUIEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(ms);
    loop.Run();
}

// A child's processor time so far, from /proc; negative when it cannot be read.
double ChildCpuSeconds(pid_t pid) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr)
        return -1;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // The fields after the command's name in parentheses: utime and stime are the 12th and 13th of them.
    const char* after = read ? std::strrchr(line, ')') : nullptr;
    unsigned long user = 0;
    unsigned long system = 0;
    if (after == nullptr ||
        std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return -1;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// tempmon-cli's continuous inventory: its processor time over ms once it is under way (its start-up, the
// connection, is not the inventory's cost), with the reader's commands in that time; negative on failure.
double CliCpuSeconds(SimProcess& sim, int ms, size_t& commands) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string port = "COM" + std::to_string(kPort);
        ::execl(TEMPMON_CLI_PATH, TEMPMON_CLI_PATH, "-p", port.c_str(), "-v", "inventory", "--watch", "0.1",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::usleep(static_cast<useconds_t>(kSettleMs) * 1000);
    sim.clearLog();
    const double before = ChildCpuSeconds(pid);
    ::usleep(static_cast<useconds_t>(ms) * 1000);
    const double after = ChildCpuSeconds(pid);
    commands = sim.receivedCommands().size();
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return before < 0 || after < 0 ? -1 : after - before;
}

bool Figures() {
    SimProcess sim({"--family", "RKB"});
    sim.mapToCom(kPort);
    auto* frame = FrameDriver::NewMainFrame();
    frame->Show(true);
    RunLoop(300);
    if (!FrameDriver::ConnectOn(*frame, kPort)) {
        std::printf("bench_inventory_cpu: no reader on the simulator\n");
        return false;
    }
    double windowCpu = 0;
    double cliCpu = 0;
    size_t windowCommands = 0;
    size_t cliCommands = 0;
    bool ok = true;
    for (int round = 0; round < kRounds && ok; ++round) {
        frame->Inventory().ContinuousBox()->SetValue(true);
        WindowDriver::Click(frame->Inventory().InventoryButton());
        RunLoop(kSettleMs); // the chain under way
        sim.clearLog();
        const double before = OwnCpuSeconds();
        RunLoop(kRoundMs);
        windowCpu += OwnCpuSeconds() - before;
        windowCommands += sim.receivedCommands().size();
        frame->Inventory().ContinuousBox()->SetValue(false);
        ok = FrameDriver::WaitForReader(*frame, 10000);
        RunLoop(500);

        // The window lets the port go while the program runs: the reader is shared in turns.
        frame->GetWorker().Call([](TagSession& session) { session.reader->Disconnect(); });
        size_t commands = 0;
        const double cli = CliCpuSeconds(sim, kRoundMs, commands);
        cliCommands += commands;
        ok = ok && cli >= 0 && FrameDriver::ConnectOn(*frame, kPort);
        cliCpu += cli;
    }
    frame->Destroy();
    RunLoop(300);
    if (!ok || windowCommands == 0 || cliCommands == 0) {
        std::printf("bench_inventory_cpu: a run failed (%zu window commands, %zu program commands)\n",
                    windowCommands, cliCommands);
        return false;
    }
    const double windowPer = windowCpu * 1000 / static_cast<double>(windowCommands);
    const double cliPer = cliCpu * 1000 / static_cast<double>(cliCommands);
    std::printf("continuous inventory, %d turns of %d s each: window %.3f s for %zu reader commands (%.3f ms "
                "each), tempmon-cli %.3f s for %zu (%.3f ms each)\n",
                kRounds, kRoundMs / 1000, windowCpu, windowCommands, windowPer, cliCpu, cliCommands, cliPer);
    PrintBenchLine("window_inventory_cpu_per_cli", windowPer / cliPer, "ratio", "<=", kRatioTarget);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    PrintLoadAverage("bench_inventory_cpu");
    OwnDisplay display;
    if (!display.Started()) {
        std::printf("bench_inventory_cpu: Xvfb did not start\n");
        return 1;
    }
    const std::string folder = SealBenchmark("bench-inventory");
    if (folder.empty())
        return 1;
    ::setenv("TEMPMON_MEASUREMENTS_DB", (folder + "/measurements.sqlite3").c_str(), 1);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::printf("bench_inventory_cpu: no display\n");
        return 1;
    }
    const bool ok = Figures();
    wxEntryCleanup();
    std::filesystem::remove_all(folder);
    PrintLoadAverage("bench_inventory_cpu");
    return ok ? 0 : 1;
}
