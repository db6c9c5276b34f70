#pragma once

#include <vector>

// A plot point: x is time (any unit), y the value. A marker (a failed measurement, an event) is drawn on
// the axis whatever its y.
struct PlotPoint {
    double x = 0.0;
    double y = 0.0;
    bool marker = false;
};

// Thins a series sorted by x for a plot whose x range [xMin, xMax] spans `columns` pixel columns: per
// column the lowest and the highest value in x order, and the first marker, so the drawn line keeps
// every peak and every failure stays visible. The nearest point left of the range and right of it are
// kept so the line runs to the plot's edges. At most 3 * columns + 2 points; non-finite y values of
// non-markers are left out.
std::vector<PlotPoint> DecimateForPlot(const std::vector<PlotPoint>& points, double xMin, double xMax,
                                       int columns);
