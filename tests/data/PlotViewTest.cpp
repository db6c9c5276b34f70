// The plot's arithmetic: gaps no line bridges, lone values, the nearest point, zoom and pan.

#include "PlotView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace PlotView;

// Builds usable points from x alone. The y of 20 is the same throughout, because the tests using
// this helper look at distances along x.
std::vector<PlotPoint> Values(const std::vector<double>& xs) {
    std::vector<PlotPoint> points;
    for (const double x : xs)
        points.push_back({x, 20.0, false});
    return points;
}

// Checks the usual step and the gaps found from it together. In the four-step pause the steps are
// 10, 10, 40, 10, 10: the usual one is 10, and 40 is more than three of them, so {20, 60} is a
// gap. In the next case the widest step is 30, which is exactly three, so the line stays joined.
TEST(PlotViewTest, NeighboursFurtherApartThanAFewUsualStepsAreNotJoined) {
    const double nan = std::nan("");
    const struct {
        const char* what;
        std::vector<PlotPoint> points;
        double step;
        // Each pair holds the x of the last value before a gap and of the first value after it. In
        // the case with failures, the points at 5, 10 and 15 count for nothing or lie on the usual
        // step, so only {20, 100} remains.
        std::vector<std::pair<double, double>> gaps;
    } cases[] = {
        {"nothing", {}, 0.0, {}},
        {"a lone value", Values({5}), 0.0, {}},
        {"two values are their own step", Values({0, 1000}), 1000.0, {}},
        {"even steps", Values({0, 10, 20, 30}), 10.0, {}},
        {"a pause of four steps", Values({0, 10, 20, 60, 70, 80}), 10.0, {{20, 60}}},
        {"a pause of exactly three steps is no gap", Values({0, 10, 20, 50, 60}), 10.0, {}},
        {"a lone value far behind", Values({0, 10, 20, 30, 1000}), 10.0, {{30, 1000}}},
        {"failures and unusable values are no values",
         {{0, 1, false}, {5, 0, true}, {10, 1, false}, {15, nan, false}, {20, 1, false}, {100, 1, false}},
         10.0,
         {{20, 100}}},
        {"repeated times do not make the step zero", Values({0, 0, 10, 10, 20, 20, 30}), 10.0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TypicalStep(c.points), c.step) << c.what;
        const std::vector<Gap> gaps = FindGaps(c.points);
        // The size must match before the loop, which indexes the expected gaps by the number
        // found.
        ASSERT_EQ(gaps.size(), c.gaps.size()) << c.what;
        for (size_t i = 0; i < gaps.size(); ++i) {
            EXPECT_EQ(gaps[i].from, c.gaps[i].first) << c.what;
            EXPECT_EQ(gaps[i].to, c.gaps[i].second) << c.what;
        }
    }
}

TEST(PlotViewTest, ALineBetweenTwoShownValuesIsBrokenOnlyByAGapBetweenThem) {
    const std::vector<Gap> gaps{{20, 60}, {100, 200}};
    // Touching the edge of a gap is not crossing it: 0 to 20 ends where the gap begins, and 60 to
    // 100 fits exactly between the two gaps.
    EXPECT_FALSE(SpansGap(gaps, 0, 20));
    EXPECT_TRUE(SpansGap(gaps, 20, 60));
    EXPECT_TRUE(SpansGap(gaps, 10, 70)); // thinned points on either side still see it
    EXPECT_FALSE(SpansGap(gaps, 60, 100));
    EXPECT_TRUE(SpansGap(gaps, 60, 300));
    EXPECT_FALSE(SpansGap(gaps, 200, 300));
    EXPECT_FALSE(SpansGap({}, 0, 1000));
}

TEST(PlotViewTest, AValueWithoutJoinedNeighboursStandsAloneAndGetsAMarker) {
    const std::vector<PlotPoint> points{{0, 1, false},  {10, 1, false},  {20, 1, false}, {200, 1, false},
                                        {205, 0, true}, {400, 1, false}, {410, 1, false}};
    // The usable steps are 10, 10, 180, 200 and 10, so the gaps run from 20 to 200 and from 200 to
    // 400. The value at 200 is cut off on both sides. The failure at 205 neither serves as its
    // neighbour nor stands alone itself.
    const std::vector<Gap> gaps = FindGaps(points);
    const bool alone[] = {false, false, false, true, false, false, false};
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(StandsAlone(points, gaps, i), alone[i]) << i;
    // One measurement is all there is.
    const std::vector<PlotPoint> one = Values({42});
    // With a single value there is no gap to find, so being alone has to follow from having no
    // neighbours.
    EXPECT_TRUE(StandsAlone(one, FindGaps(one), 0));
}

TEST(PlotViewTest, TheNearestPointIsFoundOnEitherSideAndPastTheEnds) {
    const std::vector<PlotPoint> points = Values({10, 20, 40});
    const struct {
        double x;
        // The midpoint between 10 and 20 is 15, and that tie goes to the earlier point. Between 20
        // and 40 the change comes at 30, hence index 1 for 29 and index 2 for 31.
        size_t index;
    } cases[] = {{-100, 0}, {10, 0}, {14, 0}, {15, 0}, {16, 1}, {29, 1}, {31, 2}, {1000, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(NearestPoint(points, c.x), c.index) << c.x;
    // No points, or an x that is not a number, gives kNoPoint, which a caller must test for before
    // using the result as an index.
    EXPECT_EQ(NearestPoint({}, 5), kNoPoint);
    EXPECT_EQ(NearestPoint(points, std::nan("")), kNoPoint);
}

TEST(PlotViewTest, ZoomKeepsTheAnchorInPlaceAndStaysWithinAllTheData) {
    const TimeWindow all{0, 1000};
    // In by half around the middle, then around a point a quarter across.
    TimeWindow w = Zoom(all, 500, 0.5, all);
    EXPECT_DOUBLE_EQ(w.low, 250);
    EXPECT_DOUBLE_EQ(w.high, 750);
    // 375 lies a quarter of the way from 250 to 750. The new width is 250, so the low end is 375 -
    // 62.5 = 312.5 and the anchor is still a quarter across.
    w = Zoom(w, 375, 0.5, all);
    EXPECT_DOUBLE_EQ(w.low, 312.5);
    EXPECT_DOUBLE_EQ(w.high, 562.5);
    // Never narrower than the least window.
    w = Zoom(w, 400, 1e-6, all);
    EXPECT_DOUBLE_EQ(w.Width(), kMinWindowSeconds);
    // Zooming out near an end slides the window back inside, and far enough out is everything.
    w = Zoom({900, 1000}, 990, 3.0, all);
    // The width grows from 100 to 300 with the anchor nine tenths across, which would give 720 to
    // 1020. Sliding back by 20 keeps the width and ends at 1000.
    EXPECT_DOUBLE_EQ(w.high, 1000);
    EXPECT_DOUBLE_EQ(w.low, 700);
    w = Zoom(w, 800, 100.0, all);
    EXPECT_DOUBLE_EQ(w.low, all.low);
    EXPECT_DOUBLE_EQ(w.high, all.high);
    // Nonsense factors leave the window as it is.
    for (const double factor : {0.0, -1.0, std::nan("")}) {
        w = Zoom({100, 200}, 150, factor, all);
        EXPECT_DOUBLE_EQ(w.low, 100) << factor;
        EXPECT_DOUBLE_EQ(w.high, 200) << factor;
    }
}

// The window is moved as a whole and held at the ends, not cut: a delta of 5000 on {100, 200}
// stops at 900 to 1000, still 100 wide. A window that already covers the data cannot move.
TEST(PlotViewTest, PanMovesTheWindowAndStopsAtTheEndsOfTheData) {
    const TimeWindow all{0, 1000};
    const struct {
        TimeWindow window;
        double delta;
        double low;
    } cases[] = {{{100, 200}, 50, 150},
                 {{100, 200}, -50, 50},
                 {{100, 200}, -500, 0},
                 {{100, 200}, 5000, 900},
                 {{0, 1000}, 100, 0}};
    for (const auto& c : cases) {
        const TimeWindow w = Pan(c.window, c.delta, all);
        EXPECT_DOUBLE_EQ(w.low, c.low) << c.window.low << " " << c.delta;
        EXPECT_DOUBLE_EQ(w.Width(), c.window.Width()) << c.window.low << " " << c.delta;
    }
}

} // namespace
