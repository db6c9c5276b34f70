// Redrawing the measurement page's history plot with 100,000 measurements (one every 10 s, a failure every
// 1,000th): the plot's own paint path (thinning to its pixel columns, axes, labels, line and failure marks)
// into a bitmap of the plot's size on the page, median of the runs. Needs a display; without one the
// program runs itself again under xvfb-run.
#include "BenchLine.h"
#include "CTimePlot.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPoints = 100000;
constexpr int kRuns = 41;
constexpr double kTargetMs = 16.0;
const wxSize kPlotSize(800, 320);

double MedianRedrawMs(const CTimePlot& plot) {
    wxBitmap bitmap(kPlotSize, 24);
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        wxMemoryDC dc(bitmap);
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        plot.Render(*gc, kPlotSize);
        gc.reset(); // the drawing is flushed into the bitmap here
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        ::execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", argv[0],
                 static_cast<char*>(nullptr));
        std::perror("bench_plot: xvfb-run");
        return 1;
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "bench_plot: no display\n");
        return 1;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* plot = new CTimePlot(frame, "historyPlot", kPlotSize);
    plot->SetAxisTitles(wxString::FromUTF8("Temperature [\xC2\xB0"
                                           "C]"),
                        wxEmptyString);
    CTimePlot::Series series{"Temperature", *wxBLUE, CTimePlot::Axis::Left, CTimePlot::Style::Line, {}};
    series.points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        PlotPoint point;
        point.x = 1.78e9 + 10.0 * i;
        point.y = 22.0 + 3.0 * std::sin(i / 8640.0 * 2 * M_PI) + 0.25 * std::sin(i * 1.7);
        point.marker = i % 1000 == 999;
        series.points.push_back(point);
    }
    plot->SetSeries({series});

    const double ms = MedianRedrawMs(*plot);
    std::printf("history plot %dx%d, %d points: median redraw %.2f ms over %d runs\n", kPlotSize.x,
                kPlotSize.y, kPoints, ms, kRuns);
    PrintBenchLine("history_plot_redraw_100k", ms, "ms", "<", kTargetMs);
    frame->Destroy();
    wxEntryCleanup();
    return 0;
}
