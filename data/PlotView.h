#pragma once
// The arithmetic behind an explorable time plot, without a toolkit: where a series has gaps that no
// line may bridge, which points stand alone, the point nearest a time, and zooming and panning a time
// window inside the range the data spans.

#include "PlotDecimation.h"

#include <cstddef>
#include <vector>

namespace PlotView {

// Two neighbouring values further apart than this many usual steps are not joined.
constexpr double kGapSteps = 3.0;

// The usual distance in x between neighbouring values of a series sorted by x: the median of the positive
// distances (markers and non-finite values left out), so a few pauses do not stretch it; 0 with fewer
// than two values.
double TypicalStep(const std::vector<PlotPoint>& points);

// A stretch without values that a line must not bridge: x from the last value before it to the first
// after it.
struct Gap {
    double from = 0.0;
    double to = 0.0;
};

// The gaps of a series sorted by x: neighbouring values more than kGapSteps typical steps apart, in x order.
std::vector<Gap> FindGaps(const std::vector<PlotPoint>& points);

// True when a gap lies between x values a <= b (both values of the series), so no line may join them.
bool SpansGap(const std::vector<Gap>& gaps, double a, double b);

// True when the value at index has no neighbouring value it is joined to: a lone measurement that a line
// alone would not show.
bool StandsAlone(const std::vector<PlotPoint>& points, const std::vector<Gap>& gaps, size_t index);

constexpr size_t kNoPoint = static_cast<size_t>(-1);

// The index of the point whose x is nearest to x (the earlier one of two as near), kNoPoint when there is
// none; points sorted by x.
size_t NearestPoint(const std::vector<PlotPoint>& points, double x);

// A time window [low, high] shown by a plot.
struct TimeWindow {
    double low = 0.0;
    double high = 0.0;
    double Width() const { return high - low; }
};

// The smallest window a zoom reaches, in seconds.
constexpr double kMinWindowSeconds = 10.0;

// The window zoomed by factor (below 1 in, above 1 out) around the time anchor, which stays where it
// was on the screen; never narrower than kMinWindowSeconds, and never wider than all, which it then is.
TimeWindow Zoom(const TimeWindow& window, double anchor, double factor, const TimeWindow& all);

// The window moved by delta seconds (positive: later), stopped at the ends of all.
TimeWindow Pan(const TimeWindow& window, double delta, const TimeWindow& all);

} // namespace PlotView
