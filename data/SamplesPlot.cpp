/*
 * Sorts the samples of a series into one bucket of points per quantity, then turns the buckets
 * that are not empty into plot lines ordered by x. One sample can feed several buckets, all at the
 * same x, which is either its time or its running number for the whole plot.
 */
#include "SamplesPlot.h"

#include <algorithm>

SamplesPlot BuildSamplesPlot(const MonitorSeries& series) {
    using Quantity = SamplesPlot::Quantity;
    // Interrupts has to stay the last enumerator: its value 4 plus one gives the 5 buckets that
    // the quantities index.
    constexpr int kQuantities = static_cast<int>(Quantity::Interrupts) + 1;
    std::vector<PlotPoint> points[kQuantities];
    auto add = [&points](Quantity quantity, const PlotPoint& point) {
        points[static_cast<int>(quantity)].push_back(point);
    };
    // Rows the tag dated at 1970 (no start date or no interval) are drawn over their number instead.
    const bool timesSet = series.TimesSet();
    double number = 0.0;
    for (const MonitorSample& sample : series.samples) {
        // Counted before use and for interrupts too, so the first sample is 1 and the numbers
        // match the sample's place in the series.
        ++number;
        const double t = timesSet ? sample.Seconds() : number;
        if (sample.kind == MonitorSample::Kind::Interrupt) {
            add(Quantity::Interrupts, {t, 0.0, true});
            continue;
        }
        if (sample.hasTemperature)
            add(sample.kind == MonitorSample::Kind::Outband ? Quantity::Outband : Quantity::Temperature,
                {t, sample.celsius, false});
        if (sample.hasX)
            add(Quantity::X, {t, sample.xPicofarad, false});
        if (sample.hasY)
            add(Quantity::Y, {t, sample.yPicofarad, false});
    }
    SamplesPlot plot;
    if (!timesSet)
        plot.numberAxis =
            std::string("Sample number: the tag's sample times are ") + SampleTimesNote(series.times);
    for (int quantity = 0; quantity < kQuantities; ++quantity) {
        std::vector<PlotPoint>& line = points[quantity];
        if (line.empty())
            continue;
        // Outband samples come with their time index, not in time order; the plot wants them sorted.
        std::stable_sort(line.begin(), line.end(),
                         [](const PlotPoint& a, const PlotPoint& b) { return a.x < b.x; });
        plot.lines.push_back({static_cast<Quantity>(quantity), std::move(line)});
    }
    return plot;
}
