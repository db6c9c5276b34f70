// The main window against readersim paced at 230400 bit/s, on a virtual display of its own:
//  - "Get Monitor Results" of a full tag (monArea 250, 224 records) clicked in the real window: time from
//    the field-on command to the field-off command, less the 100 ms power-up, divided by the wire time of
//    the exchanges in between (everything beyond 1.0 is the program's own overhead), and the time from the
//    click to the whole report being in the Results page;
//  - start-up: from starting tempmon to its main window being mapped on the display, against the same for
//    a frame of the main window's shape made with the toolkit alone (menus, tool bar, status bar, notebook
//    of three empty pages), the yardstick of the target, and for a bare wxWidgets frame;
//  - start-up with a history of 1,000,000 measurements against an empty one: the history is read after the
//    window shows, so its length must not delay the window.
#include "BenchLine.h"
#include "BenchSandbox.h"
#include "CReader.h"
#include "FrameDriver.h"
#include "MeasurementStore.h"
#include "MonitorReadout.h"
#include "OwnDisplay.h"
#include "ProgramInfo.h"
#include "ReadoutWire.h"
#include "ResultsPage.h"
#include "SimProcess.h"
#include "WindowDriver.h"

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/gauge.h>
#include <wx/init.h>

#include <sqlite3.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPort = 1;
constexpr int kRuns = 7;
constexpr int kStartRuns = 21;
constexpr double kRatioTarget = 1.05;
constexpr double kStartRatioTarget = 1.10;   // against the frame of the same shape
constexpr double kHistoryRatioTarget = 1.10; // a 1,000,000-record history against an empty one
constexpr int kHistoryRecords = 1000000;
constexpr int kTimeoutMs = 30000;
const char* const kFieldOn = "TX >> SF00001\n";
const char* const kFieldOff = "TX >> SF00000\n";

double MsSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Counts the bytes of every exchange from the reader console lines (on the reader thread, where the
// session may be read) and notes when the field-on and field-off commands go out.
class WireWatch : public ConsoleSink {
public:
    void Append(const char* text) override {
        const Clock::time_point now = Clock::now();
        if (std::strcmp(text, kFieldOn) == 0 && !m_counting) {
            m_counting = true;
            fieldOn = now;
            bytes = 0;
        } else if (std::strcmp(text, kFieldOff) == 0 && m_counting) {
            m_counting = false;
            fieldOff = now;
            done = true;
            return;
        }
        if (!m_counting)
            return;
        if (reader != nullptr)
            bytes += WireBytesOf(text, reader->CurrentTextLength());
    }
    void Reset() {
        done = false;
        m_counting = false;
    }

    const CReader* reader = nullptr;
    size_t bytes = 0;
    Clock::time_point fieldOn;
    Clock::time_point fieldOff;
    std::atomic<bool> done{false};

private:
    bool m_counting = false;
};

// The event loop with a fine poll, so the GUI side of a figure is not rounded up to a coarse tick.
bool Spin(const std::function<bool()>& finished, int timeoutMs) {
    return WindowDriver::RunUntil(finished, timeoutMs, 500);
}

bool ReadoutFigures() {
    SimProcess sim({"--family", "RKB", "--baud", std::to_string(kBaud), "--image",
                    SimProcess::imagePath("full-monitor.img")});
    sim.mapToCom(kPort);
    auto* frame = FrameDriver::NewMainFrame();
    frame->Show(true);
    Spin([] { return false; }, 300);
    if (!FrameDriver::ConnectOn(*frame, kPort)) {
        std::printf("bench_window: no reader on the simulator\n");
        return false;
    }
    WireWatch watch;
    frame->GetWorker().Call([&watch](TagSession& session) {
        watch.reader = session.reader.get();
        session.reader->SetConsole(&watch);
    });
    frame->Notebook()->SetSelection(2);

    Clock::time_point lastText;
    frame->Results().ReportField()->Bind(wxEVT_TEXT, [&lastText](wxCommandEvent& event) {
        lastText = Clock::now();
        event.Skip();
    });

    std::vector<double> ratios;
    std::vector<double> walls;
    std::vector<double> clickToReport;
    size_t wireBytes = 0;
    bool ok = true;
    for (int run = 0; run < kRuns && ok; ++run) {
        watch.Reset();
        const Clock::time_point click = Clock::now();
        WindowDriver::Click(frame->Results().GetResultsButton());
        ok = Spin([&] { return watch.done && !frame->IsReaderBusy(); }, kTimeoutMs) &&
             frame->Results().Gauge()->GetValue() == MonitorReadout::kGaugeRange;
        if (!ok) {
            std::printf("bench_window: readout failed at gauge %d\n", frame->Results().Gauge()->GetValue());
            break;
        }
        const double wall = MsSince(watch.fieldOn, watch.fieldOff);
        const double wire = WireMs(watch.bytes);
        ratios.push_back((wall - MonitorReadout::kPowerUpMs) / wire);
        walls.push_back(wall);
        clickToReport.push_back(MsSince(click, lastText));
        wireBytes = watch.bytes;
    }
    FrameDriver::TapConsole(*frame, nullptr);
    frame->Destroy();
    Spin([] { return false; }, 300);
    if (!ok)
        return false;

    const double ratio = Median(ratios);
    const double wireMs = WireMs(wireBytes);
    std::printf(
        "window readout, monArea 250, 224 records, %lu bit/s: %zu bytes on the wire (%.1f ms), field on "
        "to field off %.1f ms incl. %d ms power-up\n",
        kBaud, wireBytes, wireMs, Median(walls), MonitorReadout::kPowerUpMs);
    std::printf(
        "window readout: (field on to off - power-up) / wire median %.3f, worst %.3f (target <= %.2f) %s\n",
        ratio, *std::max_element(ratios.begin(), ratios.end()), kRatioTarget,
        ratio <= kRatioTarget ? "OK" : "MISSED");
    std::printf("window readout: click to the whole report in the page, median %.1f ms\n",
                Median(clickToReport));
    PrintBenchLine("window_readout_wall_per_wire", ratio, "ratio", "<=", kRatioTarget);
    return true;
}

// Whether a top-level window with this title is mapped on the display.
bool TitleShown(Display* display, const char* title) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return false;
    bool shown = false;
    for (unsigned i = 0; i < count && !shown; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable)
            continue;
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            shown = std::strcmp(name, title) == 0;
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return shown;
}

// Milliseconds from starting the program to its window with this title being mapped; negative on failure.
double StartUpMs(Display* display, const char* program, const char* title) {
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    double elapsed = -1;
    const Clock::time_point end = start + std::chrono::milliseconds(kTimeoutMs);
    while (Clock::now() < end) {
        if (TitleShown(display, title)) {
            elapsed = MsSince(start, Clock::now());
            break;
        }
        ::usleep(200);
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return elapsed;
}

// A history of count records in one session at path, made in one statement.
bool MakeHistory(const std::string& path, int count) {
    {
        MeasurementStore store;
        MeasurementRecord record;
        record.unixTime = 1700000000;
        record.tagUid = "E03E48201A2B3C4D";
        record.celsius = 21.25;
        record.rawSample = 125;
        record.loadTimeMs = 3000;
        record.reader = "RKB on COM3";
        DataStatus status = store.Open(path);
        if (status)
            status = store.Append(record);
        if (!status) {
            std::printf("bench_window: %s\n", status.Message().c_str());
            return false;
        }
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(count - 1) +
        ") INSERT INTO measurements(session_id, unix_time, time, tag_uid, celsius, failure, raw_sample, "
        "load_time_ms, reader) SELECT m.session_id, m.unix_time + 2 * i, m.time, m.tag_uid, "
        "20 + (i % 40) * 0.25, NULL, m.raw_sample, m.load_time_ms, m.reader FROM n, measurements m WHERE "
        "m.id = 1";
    const bool made = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!made)
        std::printf("bench_window: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return made;
}

bool StartUpFigures(const std::string& emptyHistory, const std::string& longHistory) {
    const std::string title = std::string(kProgramName) + " " + kProgramVersion;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::printf("bench_window: no display\n");
        return false;
    }
    std::vector<double> program;
    std::vector<double> withHistory;
    std::vector<double> bare;
    std::vector<double> skeleton;
    for (int run = 0; run < kStartRuns; ++run) {
        ::setenv(MeasurementStore::kPathVariable, emptyHistory.c_str(), 1);
        const double p = StartUpMs(display, TEMPMON_PATH, title.c_str());
        ::setenv(MeasurementStore::kPathVariable, longHistory.c_str(), 1);
        const double h = StartUpMs(display, TEMPMON_PATH, title.c_str());
        ::setenv(MeasurementStore::kPathVariable, emptyHistory.c_str(), 1);
        const double b = StartUpMs(display, BARE_FRAME_PATH, "bare wx frame");
        const double s = StartUpMs(display, SKELETON_FRAME_PATH, "skeleton wx frame");
        if (p < 0 || h < 0 || b < 0 || s < 0) {
            XCloseDisplay(display);
            std::printf(
                "bench_window: a window did not come up (tempmon %.0f ms, with the long history %.0f ms, "
                "bare frame %.0f ms, skeleton frame %.0f ms)\n",
                p, h, b, s);
            return false;
        }
        program.push_back(p);
        withHistory.push_back(h);
        bare.push_back(b);
        skeleton.push_back(s);
    }
    XCloseDisplay(display);
    const double ratio = Median(program) / Median(skeleton);
    const double historyRatio = Median(withHistory) / Median(program);
    std::printf("start-up to the main window mapped: tempmon median %.1f ms, the frame of its shape (toolkit "
                "only, no page controls) %.1f ms, ratio %.2f (target <= %.2f) %s\n",
                Median(program), Median(skeleton), ratio, kStartRatioTarget,
                ratio <= kStartRatioTarget ? "OK" : "MISSED");
    std::printf("start-up against a bare wx frame (%.1f ms): tempmon %.2f x, the frame of its shape %.2f x\n",
                Median(bare), Median(program) / Median(bare), Median(skeleton) / Median(bare));
    std::printf("start-up with a history of %d measurements: median %.1f ms, %.2f x an empty history's "
                "(target <= %.2f) %s\n",
                kHistoryRecords, Median(withHistory), historyRatio, kHistoryRatioTarget,
                historyRatio <= kHistoryRatioTarget ? "OK" : "MISSED");
    PrintBenchLine("window_start_up_per_skeleton", ratio, "ratio", "<=", kStartRatioTarget);
    PrintBenchLine("window_start_up_1M_history", historyRatio, "ratio", "<=", kHistoryRatioTarget);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    OwnDisplay display;
    if (!display.Started()) {
        std::printf("bench_window: Xvfb did not start\n");
        return 1;
    }
    // The programs started for the start-up figure must never reach a real port either, nor reopen the
    // user's remembered reader or open the user's measurement history; the benchmark's own reader and
    // history live in a folder that goes with it.
    const std::string configFolder = SealBenchmark("bench-window");
    if (configFolder.empty())
        return 1;
    const std::string emptyHistory = configFolder + "/measurements.sqlite3";
    const std::string longHistory = configFolder + "/long-history.sqlite3";
    if (!MakeHistory(longHistory, kHistoryRecords))
        return 1;
    PrintLoadAverage("bench_window");
    if (!StartUpFigures(emptyHistory, longHistory))
        return 1;
    ::setenv(MeasurementStore::kPathVariable, emptyHistory.c_str(), 1);

    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::printf("bench_window: no display\n");
        return 1;
    }
    const bool ok = ReadoutFigures();
    wxEntryCleanup();
    std::filesystem::remove_all(configFolder);
    PrintLoadAverage("bench_window");
    return ok ? 0 : 1;
}
