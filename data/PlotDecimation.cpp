/*
 * Thins a time series to a few points per pixel column, in two ways that must give the same
 * result. DecimateForPlot walks a whole vector and remembers indices, while PlotThinner takes
 * points one by one through Add and keeps copies with their input position. Both sort a point into
 * left of the range, right of it or a column, and both write out the left neighbour, the columns
 * in order and the right neighbour. They rely on input sorted by x, so a change to a rule in one
 * has to be made in the other too.
 */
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
    // Written as a negation so that a NaN limit is refused as well as an empty or reversed range.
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
            // With x ascending, the last value left of the range is the nearest, so each one
            // replaces the one before. On the right the first is the nearest and stays.
            before = p.marker ? before : i;
            continue;
        }
        if (p.x > xMax) {
            if (after < 0 && !p.marker) {
                after = i;
            }
            continue;
        }
        // For a range of 0 to 10 and 5 columns, perColumn is 0.5: x = 3.9 gives 1.95 and so column
        // 1. x = 10 gives 5, one past the end, and the minimum puts it in column 4.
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
        // Sorting the indices restores x order and moves the empty entries (-1) to the front,
        // where they are skipped. A column with minimum 7, maximum 4 and no marker gives 4, 7. If
        // one point is both minimum and maximum, its index appears twice in a row and is written
        // once.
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

PlotThinner::PlotThinner(double xMin, double xMax, int columns) : m_xMin(xMin), m_xMax(xMax) {
    constexpr int kMaxColumns = 1 << 16;
    // For an unusable range or width m_columns stays empty, which Add and Points take as the sign
    // to keep and return nothing.
    if (columns > 0 && xMax > xMin) {
        columns = std::min(columns, kMaxColumns);
        m_columns.resize(static_cast<size_t>(columns));
        m_perColumn = columns / (xMax - xMin);
    }
}

void PlotThinner::Add(const PlotPoint& p) {
    // Counted before anything is skipped, so the number equals the index the point would have in
    // DecimateForPlot.
    const long i = m_added++;
    if (m_columns.empty() || (!p.marker && !std::isfinite(p.y))) {
        return;
    }
    if (p.x < m_xMin) {
        if (!p.marker) {
            m_before = {p, i};
        }
        return;
    }
    if (p.x > m_xMax) {
        if (m_after.order < 0 && !p.marker) {
            m_after = {p, i};
        }
        return;
    }
    const int columns = static_cast<int>(m_columns.size());
    const int column = std::min(columns - 1, static_cast<int>((p.x - m_xMin) * m_perColumn));
    Column& bin = m_columns[static_cast<size_t>(column)];
    if (p.marker) {
        if (bin.marker.order < 0) {
            bin.marker = {p, i};
        }
        return;
    }
    if (bin.minimum.order < 0 || p.y < bin.minimum.point.y) {
        bin.minimum = {p, i};
    }
    if (bin.maximum.order < 0 || p.y > bin.maximum.point.y) {
        bin.maximum = {p, i};
    }
}

std::vector<PlotPoint> PlotThinner::Points() const {
    std::vector<PlotPoint> out;
    out.reserve(m_columns.size() * 2 + 2);
    if (m_before.order >= 0) {
        out.push_back(m_before.point);
    }
    for (const Column& bin : m_columns) {
        const Kept* kept[3] = {&bin.minimum, &bin.maximum, &bin.marker};
        // Equal order numbers are either empty entries or the same point kept as minimum and
        // maximum, so it does not matter how the sort places them.
        std::sort(kept, kept + 3, [](const Kept* a, const Kept* b) { return a->order < b->order; });
        long previous = -1;
        for (const Kept* k : kept) {
            if (k->order >= 0 && k->order != previous) {
                out.push_back(k->point);
            }
            previous = k->order;
        }
    }
    if (m_after.order >= 0) {
        out.push_back(m_after.point);
    }
    return out;
}
