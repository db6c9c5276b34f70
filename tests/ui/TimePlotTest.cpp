// The time plot as a user meets it in a real window: what it draws (lone values, gaps, failures, a whole
// repaint), hovering, zooming and panning through the mouse, keys and its buttons, and its pictures.

#include "CTimePlot.h"
#include "DataTestSupport.h"
#include "GuiTestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace {

const wxColour kSeriesColour(30, 90, 180);
// The colour the plot itself gives to failed measurements; the tests look for exactly this value.
const wxColour kFailureColour(200, 30, 30);
constexpr double kStart = 1797588000.0; // 2026-12-18 10:00:00 UTC

// The plot belongs to its frame, which deletes it, so TearDown destroys the frame alone and both
// pointers are plain ones.
class TimePlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        frame = new wxFrame(nullptr, wxID_ANY, "plot");
        plot = new CTimePlot(frame, "plot", wxSize(600, 300));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(plot, 1, wxEXPAND);
        frame->SetSizerAndFit(sizer);
        frame->Show();
        WindowDriver::RunFor(50);
    }
    void TearDown() override { frame->Destroy(); }

    void Show(std::vector<PlotPoint> points) {
        // One line series on the left axis replaces whatever was shown before, so a test may call
        // this repeatedly.
        plot->SetSeries({{"Temperature", kSeriesColour, CTimePlot::Axis::Left, CTimePlot::Style::Line,
                          std::move(points)}});
        WindowDriver::RunFor(50); // painted, as a user sees it before pointing at it
    }
    // Searches by window name inside this frame only, and gives null for a missing name or another
    // type.
    template <typename T> T* Named(const char* name) {
        return dynamic_cast<T*>(wxWindow::FindWindowByName(name, frame));
    }
    // The picture's pixel columns that hold a pixel of colour.
    static std::set<int> ColumnsWith(const wxImage& image, const wxColour& colour) {
        // Only exact matches count: a pixel blended with its neighbour at the edge of a line is
        // left out. The set keeps each column once however many rows match.
        std::set<int> columns;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                    image.GetBlue(x, y) == colour.Blue())
                    columns.insert(x);
        return columns;
    }
    // The event goes straight to the canvas's handler and has been dealt with when this returns;
    // the real pointer does not move.
    void Mouse(wxEventType type, int x, int y, int wheel = 0) {
        wxMouseEvent event(type);
        event.SetEventObject(plot->Canvas());
        event.m_x = x;
        event.m_y = y;
        // Every motion carries a pressed left button, also when a test only hovers, so it is the
        // LEFT_DOWN sent before it that makes a drag.
        event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
        event.m_wheelRotation = wheel;
        // One notch is 120, so a wheel value of 240 means two notches and a negative one turns the
        // other way.
        event.m_wheelDelta = 120;
        event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        plot->Canvas()->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
    CTimePlot* plot = nullptr;
};

TEST_F(TimePlotTest, ALoneValueShowsNoLineBridgesAGapAndFailuresAreRedMarksNamedInTheLegend) {
    std::vector<PlotPoint> points;
    for (int i = 0; i < 200; ++i)
        points.push_back({kStart + 10.0 * i, 20.0 + (i % 7) * 0.3, false});
    // The run ends at 1990 s and this value stands at 6000 s, against 10 s between the others, so
    // it counts as a gap and must not be joined.
    points.push_back({kStart + 6000.0, 21.0, false}); // long after the rest, alone
    Show(points);
    std::set<int> drawn = ColumnsWith(plot->Picture().ConvertToImage(), kSeriesColour);
    ASSERT_FALSE(drawn.empty());
    // The run of 200 values ends a third of the way across; the lone value is near the right edge.
    const int width = plot->Canvas()->GetClientSize().x;
    // Between half and four fifths of the width there is no value at all, so series colour there
    // could only be a joining line.
    EXPECT_TRUE(std::none_of(drawn.begin(), drawn.end(), [&](int x) {
        return x > width / 2 && x < width * 4 / 5;
    })) << "a line joins the run to the lone value";
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](int x) { return x > width * 4 / 5; }))
        << "the lone value does not show";
    EXPECT_TRUE(ColumnsWith(plot->Picture().ConvertToImage(), kFailureColour).empty());

    // Index 100 lies between the values at 990 s and 1000 s, so 995 s keeps the points in time
    // order. The last field marks the point as failed, and its value 0.0 is no temperature.
    points.insert(points.begin() + 100, {kStart + 995.0, 0.0, true});
    Show(points);
    const wxImage image = plot->Picture().ConvertToImage();
    // The failure's mark on the time axis, and the legend's mark in the top rows.
    std::set<int> red;
    bool redInLegend = false;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == 200 && image.GetGreen(x, y) == 30 && image.GetBlue(x, y) == 30) {
                red.insert(x);
                // The legend is in the top 20 rows and the marks on the time axis far below, so
                // the row tells the two apart.
                redInLegend |= y < 20;
            }
    EXPECT_FALSE(red.empty());
    EXPECT_TRUE(redInLegend);
    WindowDriver::SaveScreenshot(frame, GuiTest::ScreenshotPath("time-plot-gaps-failures.png"));
}

TEST_F(TimePlotTest, EveryRedrawPaintsTheWholeArea) {
    Show({{kStart, 20.0, false}, {kStart + 60, 22.0, false}});
    const wxSize size(400, 200);
    wxBitmap bitmap(size, 24);
    wxMemoryDC dc(bitmap);
    // Magenta is used nowhere in the plot, so any pixel of it left afterwards is one that Render
    // did not paint.
    dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
    dc.Clear();
    {
        // The inner block ends the graphics context before the bitmap is released from the DC, so
        // all its drawing has reached the bitmap when the picture is examined.
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        plot->Render(*gc, size);
    }
    // A bitmap should not be read while a DC still holds it.
    dc.SelectObject(wxNullBitmap);
    EXPECT_TRUE(ColumnsWith(bitmap.ConvertToImage(), wxColour(255, 0, 255)).empty());
}

TEST_F(TimePlotTest, HoverNamesTheNearestPointsTimeAndValue) {
    // Both good values are the same, which puts them at one height, so a single sweep across the
    // middle can meet both. The failed point lies on the time axis and needs a sweep of its own.
    Show({{kStart, 23.5, false}, {kStart + 10, 23.5, false}, {kStart + 20, 0.0, true}});
    auto* readout = Named<wxStaticText>("plotReadout");
    ASSERT_NE(readout, nullptr);
    const wxSize size = plot->Canvas()->GetClientSize();
    std::set<wxString> seen;
    // Sweeping in steps of 2 pixels and collecting each label spares the test from knowing where a
    // point is drawn.
    for (int x = 0; x < size.x; x += 2) {
        Mouse(wxEVT_MOTION, x, size.y / 2);
        seen.insert(readout->GetLabel());
    }
    Mouse(wxEVT_MOTION, size.x / 2, size.y - 1);
    EXPECT_TRUE(seen.count("2026-12-18 10:00:00+00:00  Temperature 23.50")) << *seen.rbegin();
    EXPECT_TRUE(seen.count("2026-12-18 10:00:10+00:00  Temperature 23.50"));
    EXPECT_TRUE(seen.count(wxString())); // far from every point, nothing is named
    // Near the time axis the failure is named as one.
    seen.clear();
    for (int x = 0; x < size.x; x += 2) {
        // 50 pixels up from the lower edge leaves room for the time labels and comes close to the
        // axis where failures are marked.
        Mouse(wxEVT_MOTION, x, size.y - 50);
        seen.insert(readout->GetLabel());
    }
    EXPECT_TRUE(seen.count("2026-12-18 10:00:20+00:00  Temperature: failed measurement"));
}

TEST_F(TimePlotTest, WheelZoomsDragPansAndResetOrHomeShowsEverything) {
    std::vector<PlotPoint> points;
    for (int i = 0; i <= 100; ++i)
        points.push_back({kStart + 60.0 * i, 20.0, false});
    Show(points);
    auto* reset = Named<wxButton>("plotReset");
    ASSERT_NE(reset, nullptr);
    EXPECT_FALSE(reset->IsEnabled());
    // Kept before any zooming, as the measure for the widths below.
    const PlotView::TimeWindow all = plot->AllTime();
    const int middle = plot->Canvas()->GetClientSize().x / 2;

    Mouse(wxEVT_MOUSEWHEEL, middle, 100, 240); // two notches in
    ASSERT_TRUE(plot->IsZoomed());
    // Each notch in keeps 0.8 of the time shown, and two give 0.8 * 0.8 = 0.64.
    EXPECT_NEAR(plot->ShownTime().Width(), all.Width() * 0.64, 1e-6);
    EXPECT_TRUE(reset->IsEnabled());

    const double before = plot->ShownTime().low;
    Mouse(wxEVT_LEFT_DOWN, middle, 100);
    // Button down, motion, button up, in that order; the drag of 100 pixels shifts the window in
    // time and must leave its width as it was.
    Mouse(wxEVT_MOTION, middle - 100, 100);
    Mouse(wxEVT_LEFT_UP, middle - 100, 100);
    EXPECT_GT(plot->ShownTime().low, before); // dragged left: later times come into view
    EXPECT_NEAR(plot->ShownTime().Width(), all.Width() * 0.64, 1e-6);
    WindowDriver::SaveScreenshot(frame, GuiTest::ScreenshotPath("time-plot-zoomed.png"));

    WindowDriver::Click(reset);
    EXPECT_FALSE(plot->IsZoomed());
    EXPECT_FALSE(reset->IsEnabled());

    // Zoomed in again, because Home has something to undo only then.
    Mouse(wxEVT_MOUSEWHEEL, middle, 100, 120);
    ASSERT_TRUE(plot->IsZoomed());
    wxKeyEvent home(wxEVT_KEY_DOWN);
    home.m_keyCode = WXK_HOME;
    plot->Canvas()->GetEventHandler()->ProcessEvent(home);
    EXPECT_FALSE(plot->IsZoomed());
    // Zooming out past everything is everything.
    Mouse(wxEVT_MOUSEWHEEL, middle, 100, -1200);
    EXPECT_FALSE(plot->IsZoomed());
}

TEST_F(TimePlotTest, PicturesAreWrittenAsPngOrSvgAndReplaceAFileOnlyWhenAllowed) {
    Show({{kStart, 20.0, false}, {kStart + 60, 22.0, false}});
    ScratchFolder scratch;
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Read in binary and whole, so that the comparison of the two contents further down is
        // exact to the byte.
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string png = scratch / "plot.png";
    ASSERT_TRUE(plot->SavePicture(png, CTimePlot::PictureFormat::Png, false));
    // The eight bytes with which every PNG file begins.
    EXPECT_EQ(read(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
    // The picture has the size of the canvas, without the buttons and the readout around it.
    EXPECT_EQ(image.GetSize(), plot->Canvas()->GetClientSize());

    const std::string svg = scratch / "plot.svg";
    ASSERT_TRUE(plot->SavePicture(svg, CTimePlot::PictureFormat::Svg, false));
    const std::string text = read(svg);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("</svg>"), std::string::npos);

    const DataStatus refused = plot->SavePicture(svg, CTimePlot::PictureFormat::Png, false);
    EXPECT_EQ(refused.Error(), DataError::Exists);
    // A refused save must leave the old file as it was, so its content is compared and not just
    // the status.
    EXPECT_EQ(read(svg), text);
    ASSERT_TRUE(plot->SavePicture(svg, CTimePlot::PictureFormat::Png, true));
    // The format follows the argument and not the file name: plot.svg now holds a PNG, whose
    // letters stand at bytes 1 to 3.
    EXPECT_EQ(read(svg).substr(1, 3), "PNG");
}

} // namespace
