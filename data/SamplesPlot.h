#pragma once
// The samples of a readout as the Results plot draws them, without a toolkit: one line of points per
// quantity, each sorted by x, and what x means.

#include "MonitorSamples.h"
#include "PlotDecimation.h"

#include <string>
#include <vector>

struct SamplesPlot {
    // In the order the legend lists them.
    enum class Quantity { Temperature, Outband, X, Y, Interrupts };
    struct Line {
        Quantity quantity = Quantity::Temperature;
        // Interrupts are markers at 0; the others their value (degrees Celsius, picofarad).
        std::vector<PlotPoint> points;
    };
    std::vector<Line> lines; // only the quantities with points
    // Empty when x is the sample's time in seconds since 1970; otherwise x is the sample's number (the
    // report's Nbr., from 1) and this says why.
    std::string numberAxis;
};

SamplesPlot BuildSamplesPlot(const MonitorSeries& series);
