/*
 * Works out what a time plot may draw and which window it shows, as functions without state over
 * points sorted by x. TypicalStep yields the usual spacing, FindGaps turns it into a sorted gap
 * list, and SpansGap and StandsAlone take that list to decide which values are joined. IsValue is
 * the common rule for which points count there, while NearestPoint considers markers too. Zoom
 * computes a new window and passes it through Pan, which keeps it inside the data's range.
 */
#include "PlotView.h"

#include <algorithm>
#include <cmath>

namespace PlotView {

namespace {

bool IsValue(const PlotPoint& point) {
    return !point.marker && std::isfinite(point.y) && std::isfinite(point.x);
}

} // namespace

double TypicalStep(const std::vector<PlotPoint>& points) {
    std::vector<double> steps;
    const PlotPoint* previous = nullptr;
    for (const PlotPoint& point : points) {
        if (!IsValue(point))
            continue;
        // Values at the same x add no step, so duplicates cannot pull the median down to 0.
        if (previous != nullptr && point.x > previous->x)
            steps.push_back(point.x - previous->x);
        previous = &point;
    }
    if (steps.empty())
        return 0.0;
    // With an even count this is the upper of the two middle steps: 1, 1, 5, 60 gives 5.
    // nth_element puts just that one in its place, without a full sort.
    const auto middle = steps.begin() + static_cast<long>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

std::vector<Gap> FindGaps(const std::vector<PlotPoint>& points) {
    std::vector<Gap> gaps;
    const double step = TypicalStep(points);
    if (step <= 0.0)
        return gaps;
    const double limit = kGapSteps * step;
    const PlotPoint* previous = nullptr;
    for (const PlotPoint& point : points) {
        if (!IsValue(point))
            continue;
        // For x = 0, 60, 120, 180, 480 the typical step is 60 and the limit 180, so the last
        // distance of 300 makes the gap 180 to 480. A distance of exactly 180 would still be
        // joined.
        if (previous != nullptr && point.x - previous->x > limit)
            gaps.push_back({previous->x, point.x});
        previous = &point;
    }
    return gaps;
}

bool SpansGap(const std::vector<Gap>& gaps, double a, double b) {
    // The first gap starting at a or later lies between a and b when it ends by b.
    const auto it =
        std::lower_bound(gaps.begin(), gaps.end(), a, [](const Gap& gap, double x) { return gap.from < x; });
    return it != gaps.end() && it->from >= a && it->to <= b;
}

bool StandsAlone(const std::vector<PlotPoint>& points, const std::vector<Gap>& gaps, size_t index) {
    if (index >= points.size() || !IsValue(points[index]))
        return false;
    const double x = points[index].x;
    // Walks from the point in one direction, past markers and non-finite values, to the first real
    // value, and tells whether a line may reach it. Without such a value nothing is joined on that
    // side.
    auto joined = [&](long step) {
        for (long i = static_cast<long>(index) + step; i >= 0 && i < static_cast<long>(points.size());
             i += step) {
            if (!IsValue(points[static_cast<size_t>(i)]))
                continue;
            const double other = points[static_cast<size_t>(i)].x;
            return step < 0 ? !SpansGap(gaps, other, x) : !SpansGap(gaps, x, other);
        }
        return false;
    };
    return !joined(-1) && !joined(1);
}

size_t NearestPoint(const std::vector<PlotPoint>& points, double x) {
    if (points.empty() || !std::isfinite(x))
        return kNoPoint;
    const auto after = std::lower_bound(points.begin(), points.end(), x,
                                        [](const PlotPoint& point, double value) { return point.x < value; });
    if (after == points.begin())
        return 0;
    if (after == points.end())
        return points.size() - 1;
    const auto before = std::prev(after);
    // The comparison with <= picks the earlier point on a tie: x = 15 between 10 and 20 gives the
    // point at 10.
    return static_cast<size_t>((x - before->x <= after->x - x ? before : after) - points.begin());
}

TimeWindow Zoom(const TimeWindow& window, double anchor, double factor, const TimeWindow& all) {
    if (!(factor > 0.0) || !std::isfinite(factor) || !(window.Width() > 0.0))
        return window;
    // When the data spans less than kMinWindowSeconds, its whole width is the minimum, so the
    // window never has to be wider than the data.
    const double minimum = std::min(kMinWindowSeconds, all.Width());
    const double width = std::clamp(window.Width() * factor, minimum, std::max(minimum, all.Width()));
    if (width >= all.Width())
        return all;
    // The anchor keeps its place across the window.
    const double share = std::clamp((anchor - window.low) / window.Width(), 0.0, 1.0);
    // A window of 100 to 200 zoomed by 0.5 around 125 gets width 50 and share 0.25, so it becomes
    // 112.5 to 162.5.
    TimeWindow zoomed{anchor - share * width, anchor - share * width + width};
    // Moving by 0 pushes a window that sticks out over an end of the data back inside.
    return Pan(zoomed, 0.0, all);
}

TimeWindow Pan(const TimeWindow& window, double delta, const TimeWindow& all) {
    if (!std::isfinite(delta) || window.Width() >= all.Width())
        return window.Width() >= all.Width() ? all : window;
    double low = window.low + delta;
    // The width is below that of all here, so the upper bound lies above the lower one, as clamp
    // requires. In a range of 0 to 100, moving 60 to 90 by 30 stops at 70 to 100.
    low = std::clamp(low, all.low, all.high - window.Width());
    return {low, low + window.Width()};
}

} // namespace PlotView
