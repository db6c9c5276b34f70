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

// The same thinning for points that arrive one at a time (read from a file), keeping only the kept
// points per column, so a series of any length needs memory for the columns alone. Points outside
// [xMin, xMax] keep the nearest one on each side, as DecimateForPlot does.
class PlotThinner {
public:
    PlotThinner(double xMin, double xMax, int columns);
    void Add(const PlotPoint& point);
    // The kept points in x order: the same as DecimateForPlot of all the points added.
    std::vector<PlotPoint> Points() const;

private:
    struct Kept {
        PlotPoint point;
        long order = -1; // the point's place in the input, -1 for none
    };
    struct Column {
        Kept minimum;
        Kept maximum;
        Kept marker;
    };
    double m_xMin;
    double m_xMax;
    double m_perColumn = 0.0;
    std::vector<Column> m_columns;
    Kept m_before;
    Kept m_after;
    long m_added = 0;
};
