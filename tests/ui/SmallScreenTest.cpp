// The main window on a screen smaller than its pages ask for (tests/ui/CMakeLists.txt gives this program
// a virtual display of 800 x 600 of its own): a window beyond the screen hides its edges and close box.
#include "FrameDriver.h"
#include "GuiTestSupport.h"
#include "ResultsPage.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/weakref.h>

namespace {

constexpr int kGrowTimeoutMs = 5000;
constexpr int kCloseTimeoutMs = 2000;

TEST(SmallScreenTest, TheMainWindowGrowsForItsPagesOnlyAsFarAsTheScreenReaches) {
    GuiTest::UnplugAllPorts();
    wxWeakRef<CMainFrame> frame = FrameDriver::NewMainFrame();
    const wxSize first = frame->GetSize();
    frame->Show(true);
    const wxRect area = wxDisplay(frame.get()).GetClientArea();
    // Otherwise there would be nothing to cap.
    ASSERT_GT(frame->Results().GetBestSize().x, area.width);
    // The window grows once it is shown; here the screen is what it grows to.
    WindowDriver::RunUntil([&] { return frame->GetSize() != first; }, kGrowTimeoutMs);
    const wxRect window = frame->GetRect();
    EXPECT_TRUE(area.Contains(window))
        << "window " << window.x << "," << window.y << " " << window.width << "x" << window.height
        << " on a screen area of " << area.width << "x" << area.height;
    EXPECT_GE(window.width, first.x) << "the window still grows as far as it can";
    frame->Destroy();
    WindowDriver::RunUntil([&] { return !frame; }, kCloseTimeoutMs);
}

} // namespace
