// Plot decimation: few points per pixel column, yet every peak, every failure and the line to the edges.

#include "PlotDecimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The kept points are compared by x alone: a failure's y is NaN, which is not equal even to
// itself.
std::vector<double> Xs(const std::vector<PlotPoint>& points) {
    std::vector<double> xs;
    for (const PlotPoint& p : points) {
        xs.push_back(p.x);
    }
    return xs;
}

TEST(DecimationTest, KeepsLowestHighestAndFirstMarkerPerColumnInTimeOrder) {
    const double nan = std::nan("");
    // In the one-column case y runs 3, 9, 4, 1, 2, so only the highest at x = 1 and the lowest at
    // x = 3 stay. The last case gives x = 4 before x = 0 and still expects them in order of x.
    const struct {
        const char* what;
        std::vector<PlotPoint> points;
        double xMin, xMax;
        int columns;
        std::vector<double> keptX;
    } cases[] = {
        {"nothing", {}, 0, 10, 5, {}},
        {"no columns", {{1, 1}}, 0, 10, 0, {}},
        {"two columns of two: all stay", {{0, 1}, {1, 5}, {2, 2}, {3, 0}}, 0, 4, 2, {0, 1, 2, 3}},
        {"the middle of a column goes, max before min stays in order",
         {{0, 3}, {1, 9}, {2, 4}, {3, 1}, {3.5, 2}},
         0,
         4,
         1,
         {1, 3}},
        {"a failure is kept, its NaN value does not count, a second one in the column goes",
         {{0, 5}, {1, nan, true}, {2, 6}, {3, nan, true}},
         0,
         4,
         1,
         {0, 1, 2}},
        {"a NaN that is no marker is left out", {{0, nan}, {1, 2}}, 0, 4, 1, {1}},
        {"nearest point outside on each side, none further out",
         {{-3, 1}, {-1, 2}, {1, 3}, {5, 4}, {6, 5}},
         0,
         4,
         1,
         {-1, 1, 5}},
        {"the right edge belongs to the last column", {{4, 1}, {0, 2}}, 0, 4, 2, {0, 4}},
    };
    for (const auto& c : cases) {
        const std::vector<PlotPoint> kept = DecimateForPlot(c.points, c.xMin, c.xMax, c.columns);
        EXPECT_EQ(Xs(kept), c.keptX) << c.what;
        // Thinning while the points arrive one by one keeps the same points.
        PlotThinner thinner(c.xMin, c.xMax, c.columns);
        for (const PlotPoint& p : c.points) {
            thinner.Add(p);
        }
        EXPECT_EQ(Xs(thinner.Points()), c.keptX) << c.what << " (streamed)";
    }
}

TEST(DecimationTest, HundredThousandPointsBecomeAFewPerColumnWithEveryExtremeAndFailure) {
    constexpr int kPoints = 100000;
    constexpr int kColumns = 800;
    std::vector<PlotPoint> points;
    for (int i = 0; i < kPoints; ++i) {
        // One point a minute, about 125 to a column, with y between 15 and 25, so the spike and
        // the drop below are the extremes of their columns.
        points.push_back({i * 60.0, 20 + 5 * std::sin(i / 500.0), false});
    }
    points[31337].y = 95;                               // a spike
    points[77777].y = -40;                              // a drop
    points[50000] = {50000 * 60.0, std::nan(""), true}; // a failed measurement
    const std::vector<PlotPoint> kept = DecimateForPlot(points, 0, (kPoints - 1) * 60.0, kColumns);
    // Each column keeps at most a lowest, a highest and a marker, and one neighbour may be added
    // outside each edge: 3 * 800 + 2 = 2402.
    EXPECT_LE(kept.size(), size_t{3 * kColumns + 2});
    // Every column has points, so each must keep at least one.
    EXPECT_GE(kept.size(), size_t{kColumns});
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(), [](auto& a, auto& b) { return a.x < b.x; }));
    auto keptAt = [&](double x) {
        // Exact comparison works because points are kept, not averaged, and whole multiples of 60
        // are exact in a double.
        return std::any_of(kept.begin(), kept.end(), [&](const PlotPoint& p) { return p.x == x; });
    };
    EXPECT_TRUE(keptAt(31337 * 60.0));
    EXPECT_TRUE(keptAt(77777 * 60.0));
    EXPECT_TRUE(keptAt(50000 * 60.0));
}

} // namespace
