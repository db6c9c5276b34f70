#include "PlotDecimation.h"

#include <algorithm>
#include <cmath>

namespace {

struct Column {
    long minimum = -1; // indices into the input
    long maximum = -1;
    long marker = -1;
};

} // namespace

std::vector<PlotPoint> DecimateForPlot(const std::vector<PlotPoint>& points, double xMin, double xMax,
                                       int columns) {
    std::vector<PlotPoint> out;
    if (columns <= 0 || !(xMax > xMin)) {
        return out;
    }
    // No screen is this wide; a wrong width must not allocate gigabytes.
    constexpr int kMaxColumns = 1 << 16;
    columns = std::min(columns, kMaxColumns);
    std::vector<Column> bins(static_cast<size_t>(columns));
    const double perColumn = columns / (xMax - xMin);
    long before = -1;
    long after = -1;
    for (long i = 0; i < static_cast<long>(points.size()); ++i) {
        const PlotPoint& p = points[static_cast<size_t>(i)];
        if (!p.marker && !std::isfinite(p.y)) {
            continue;
        }
        if (p.x < xMin) {
            before = p.marker ? before : i;
            continue;
        }
        if (p.x > xMax) {
            if (after < 0 && !p.marker) {
                after = i;
            }
            continue;
        }
        const int column = std::min(columns - 1, static_cast<int>((p.x - xMin) * perColumn));
        Column& bin = bins[static_cast<size_t>(column)];
        if (p.marker) {
            if (bin.marker < 0) {
                bin.marker = i;
            }
            continue;
        }
        if (bin.minimum < 0 || p.y < points[static_cast<size_t>(bin.minimum)].y) {
            bin.minimum = i;
        }
        if (bin.maximum < 0 || p.y > points[static_cast<size_t>(bin.maximum)].y) {
            bin.maximum = i;
        }
    }
    out.reserve(static_cast<size_t>(columns) * 2 + 2);
    if (before >= 0) {
        out.push_back(points[static_cast<size_t>(before)]);
    }
    for (const Column& bin : bins) {
        long kept[3] = {bin.minimum, bin.maximum, bin.marker};
        std::sort(kept, kept + 3);
        long previous = -1;
        for (const long index : kept) {
            if (index >= 0 && index != previous) {
                out.push_back(points[static_cast<size_t>(index)]);
            }
            previous = index;
        }
    }
    if (after >= 0) {
        out.push_back(points[static_cast<size_t>(after)]);
    }
    return out;
}
