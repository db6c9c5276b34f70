// The Results plot's lines from a readout's rows, without a window.

#include "SamplesPlot.h"

#include <gtest/gtest.h>

namespace {

using Quantity = SamplesPlot::Quantity;
using Kind = MonitorSample::Kind;

// The capacitances are filled in whatever the flags say, so a point drawn from a quantity whose
// flag is off would show up in the lines.
MonitorSample Row(Kind kind, uint32_t minutes, bool temperature, double celsius, bool x = false,
                  bool y = false) {
    MonitorSample sample;
    sample.kind = kind;
    sample.minutes = minutes;
    sample.hasTemperature = temperature;
    sample.celsius = celsius;
    sample.hasX = x;
    sample.xPicofarad = 2.5;
    sample.hasY = y;
    sample.yPicofarad = 3.5;
    return sample;
}

// Takes just the x values, so that order and count of a line can be compared in one step.
std::vector<double> Xs(const SamplesPlot::Line& line) {
    std::vector<double> xs;
    for (const PlotPoint& point : line.points)
        xs.push_back(point.x);
    return xs;
}

// The rows are deliberately out of time order, both among the regular ones and among the outband
// ones. The x of a point is in seconds: minute 100 becomes 6000.
TEST(SamplesPlotTest, EachQuantityIsALineOfItsOwnSortedByTimeAndEmptyOnesAreLeftOut) {
    MonitorSeries series;
    series.samples = {Row(Kind::Regular, 100, true, 21.5, true), Row(Kind::Outband, 300, true, 40.0),
                      Row(Kind::Regular, 200, true, 22.5, true), Row(Kind::Outband, 150, true, -5.0),
                      Row(Kind::Interrupt, 250, false, 0.0, true, true)};
    const SamplesPlot plot = BuildSamplesPlot(series);

    EXPECT_EQ(plot.numberAxis, "");
    // Must hold before the lines are indexed below. The lines keep a fixed order of quantities,
    // and a quantity without points takes no place in it.
    ASSERT_EQ(plot.lines.size(), 4u); // no Y outside the interrupt
    EXPECT_EQ(plot.lines[0].quantity, Quantity::Temperature);
    EXPECT_EQ(Xs(plot.lines[0]), (std::vector<double>{6000, 12000}));
    EXPECT_EQ(plot.lines[0].points[1].y, 22.5);
    EXPECT_EQ(plot.lines[1].quantity, Quantity::Outband);
    EXPECT_EQ(Xs(plot.lines[1]), (std::vector<double>{9000, 18000})) << "outband rows come by time index";
    EXPECT_EQ(plot.lines[1].points[0].y, -5.0);
    EXPECT_EQ(plot.lines[2].quantity, Quantity::X);
    EXPECT_EQ(Xs(plot.lines[2]), (std::vector<double>{6000, 12000})) << "an interrupt's X is no sample";
    EXPECT_EQ(plot.lines[2].points[0].y, 2.5);
    EXPECT_EQ(plot.lines[3].quantity, Quantity::Interrupts);
    ASSERT_EQ(plot.lines[3].points.size(), 1u);
    // The event at minute 250 gives 250 * 60 = 15000. Its X and Y readings add no points to those
    // quantities' lines.
    EXPECT_EQ(plot.lines[3].points[0].x, 15000);
    EXPECT_TRUE(plot.lines[3].points[0].marker);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(plot.lines[i].points[0].marker);
}

TEST(SamplesPlotTest, RowsWithoutRealTimesAreDrawnOverTheirNumberAndTheAxisSaysWhy) {
    for (const SampleTimes times : {SampleTimes::StartDateNotSet, SampleTimes::IntervalNotSet}) {
        MonitorSeries series;
        series.times = times;
        // The minutes are 0 in each row, so drawing by time would pile the points onto one spot.
        // The number is counted from 1 over the rows of both kinds: the regular rows get 1 and 3,
        // and the interrupt between them gets 2.
        series.samples = {Row(Kind::Regular, 0, true, 20.0), Row(Kind::Interrupt, 0, false, 0.0),
                          Row(Kind::Regular, 0, true, 21.0, false, true)};
        const SamplesPlot plot = BuildSamplesPlot(series);
        EXPECT_EQ(plot.numberAxis,
                  std::string("Sample number: the tag's sample times are ") + SampleTimesNote(times));
        ASSERT_EQ(plot.lines.size(), 3u);
        EXPECT_EQ(Xs(plot.lines[0]), (std::vector<double>{1, 3})) << "numbered as the report's rows";
        // Y directly follows the temperature here, since no row has X. Only the third row has a Y
        // value, and it keeps its number 3.
        EXPECT_EQ(plot.lines[1].quantity, Quantity::Y);
        EXPECT_EQ(Xs(plot.lines[1]), (std::vector<double>{3}));
        EXPECT_EQ(Xs(plot.lines[2]), (std::vector<double>{2}));
    }
}

// A series without rows must give an empty list of lines, not lines without points.
TEST(SamplesPlotTest, NoRowsIsNoLine) {
    EXPECT_TRUE(BuildSamplesPlot(MonitorSeries{}).lines.empty());
}

} // namespace
