// The main window measuring every 2 s with the console closed, against readersim on a virtual display of
// its own: the window's resident memory at the end against the same after the first minute. The default run
// is short; TEMPMON_SOAK_MINUTES sets the length (60 for the full hour).
#include "BenchLine.h"
#include "BenchSandbox.h"
#include "CTimePlot.h"
#include "FrameDriver.h"
#include "MeasurementPage.h"
#include "OwnDisplay.h"
#include "SimProcess.h"
#include "WindowDriver.h"

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kPort = 1;
constexpr int kDefaultMinutes = 3;
constexpr double kGrowthTargetMb = 1.0;
constexpr int kStepTimeoutMs = 10000;

// The second number of statm is the resident set in pages, so 25600 pages of 4096 bytes come out
// as 100 MB. An unreadable file gives 0.
double ResidentMb() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The event loop as a user's window runs it, looked at every 20 ms.
void Idle(int milliseconds) {
    // The condition never holds, so the loop runs for the whole time asked for.
    WindowDriver::RunUntil([] { return false; }, milliseconds, 20000);
}

bool Soak(int minutes) {
    SimProcess sim({"--family", "RKB", "--temp", "23.5"});
    sim.mapToCom(kPort);
    auto* frame = FrameDriver::NewMainFrame();
    frame->Show(true);
    Idle(300);
    if (!FrameDriver::ConnectOn(*frame, kPort)) {
        std::printf("bench_soak: no reader on the simulator\n");
        return false;
    }
    frame->Notebook()->SetSelection(frame->Notebook()->GetPageIndex(&frame->Measurement()));
    WindowDriver::Click(frame->Measurement().RfButton());
    if (!FrameDriver::WaitForReader(*frame, kStepTimeoutMs))
        return false;
    frame->Measurement().LoadTimeField()->SetValue("1");
    frame->Measurement().IntervalField()->SetValue("2");
    frame->Measurement().ContinuousBox()->SetValue(true);
    WindowDriver::Click(frame->Measurement().StartButton());

    // Holds the bare frame pointer, so it may be called only before the frame is destroyed.
    const auto measured = [frame] {
        return frame->Measurement().History().Plot()->GetSeries().at(0).points.size();
    };
    // What the window allocates while it warms up falls into this first minute and is left out of
    // the growth.
    Idle(60 * 1000);
    const double afterMinute = ResidentMb();
    const size_t measuredAfterMinute = measured();
    // The first minute has already passed: a run of 3 minutes idles another 120000 ms here.
    Idle((minutes - 1) * 60 * 1000);
    const double atEnd = ResidentMb();
    const size_t measuredAtEnd = measured();
    frame->Measurement().ContinuousBox()->SetValue(false);
    frame->Destroy();
    // wxWidgets deletes a destroyed top-level window from its event loop, so the loop has to run
    // on, while the simulator still exists.
    Idle(3000);
    // Steady memory means nothing if measuring stalled, so the count must have grown since the
    // first minute.
    if (measuredAtEnd <= measuredAfterMinute) {
        std::printf("bench_soak: the measurements stopped after %zu\n", measuredAtEnd);
        return false;
    }
    std::printf("soak, %d minutes of measurements every 2 s, console closed: %zu measurements, resident "
                "%.2f MB after the first minute, %.2f MB at the end\n",
                minutes, measuredAtEnd, afterMinute, atEnd);
    // Growth beyond the target does not change the result: Soak still returns true.
    PrintBenchLine("window_soak_rss_growth", atEnd - afterMinute, "MB", "<=", kGrowthTargetMb);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    PrintLoadAverage("bench_soak");
    const char* length = std::getenv("TEMPMON_SOAK_MINUTES");
    // The baseline takes one minute and the comparison needs at least one more. Text that is no
    // number reads as 0, so it falls back to 3 minutes, as "1" does.
    const int minutes = length != nullptr && std::atoi(length) >= 2 ? std::atoi(length) : kDefaultMinutes;
    OwnDisplay display;
    if (!display.Started()) {
        std::printf("bench_soak: Xvfb did not start\n");
        return 1;
    }
    const std::string folder = SealBenchmark("bench-soak");
    if (folder.empty())
        return 1;
    ::setenv("TEMPMON_MEASUREMENTS_DB", (folder + "/measurements.sqlite3").c_str(), 1);
    // Must come before wxEntryStart, which takes the application object already set;
    // wxEntryCleanup deletes it.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::printf("bench_soak: no display\n");
        return 1;
    }
    const bool ok = Soak(minutes);
    wxEntryCleanup();
    // The measurements database lies in this folder, so it goes only after wxWidgets has shut
    // down.
    std::filesystem::remove_all(folder);
    PrintLoadAverage("bench_soak");
    return ok ? 0 : 1;
}
