/*
 * Runs the about and history dialogs and checks how they end and what they show. The first test
 * goes through RunAndEnd, which arms a timer and then blocks in a modal loop until the timer's
 * handler ends the dialog, so the code that comes back tells which way it was closed. The other
 * two tests build a dialog on the stack and read its controls without showing it.
 */
#include "CAboutDialog.h"
#include "CHistoryDialog.h"
#include "GuiTestSupport.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <wx/timer.h>

#include <functional>

namespace {

// Ends the dialog that is about to run modally, by its OK button or by its close box.
int RunAndEnd(wxDialog* dialog, bool byOk, const std::string& screenshot) {
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        WindowDriver::SaveScreenshot(dialog, GuiTest::ScreenshotPath(screenshot));
        if (byOk)
            WindowDriver::Click(WindowDriver::FindButton(dialog, "OK"));
        else
            dialog->Close();
    });
    // Has to be armed before ShowModal, which returns only once the dialog has ended; the tick
    // arrives inside that modal loop. The handler's references to the locals stay good because the
    // loop is over before they go.
    timer.StartOnce(50);
    return dialog->ShowModal();
}

TEST(DialogsTest, OkAndCloseBoxEndAboutAndHistoryWithTheirCodes) {
    const std::function<wxDialog*()> makers[] = {[] { return new CAboutDialog(nullptr); },
                                                 [] { return new CHistoryDialog(nullptr); }};
    for (size_t i = 0; i < std::size(makers); ++i) {
        for (bool byOk : {true, false}) {
            wxDialog* dialog = makers[i]();
            const std::string name =
                (i == 0 ? "about" : "history") + std::string(byOk ? "-dialog.png" : "-closed.png");
            EXPECT_EQ(RunAndEnd(dialog, byOk, name), byOk ? wxID_OK : wxID_CLOSE) << name;
            EXPECT_FALSE(dialog->IsShown());
            // Ending a modal dialog hides it without destroying it, so it can still be queried
            // above and has to be deleted here.
            delete dialog;
        }
    }
}

TEST(DialogsTest, AboutShowsProgramAndFictionalMaker) {
    CAboutDialog dialog(nullptr);
    auto label = [&](const char* text) { return dialog.FindWindowByLabel(text) != nullptr; };
    EXPECT_TRUE(label("KTR4820 Batteryless Temperature Measurement"));
    EXPECT_TRUE(label("Version 1.0"));
    EXPECT_TRUE(label("Ostrelon GmbH"));
    auto* link = dynamic_cast<wxHyperlinkCtrl*>(dialog.FindWindow("hyperlink"));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->GetURL().Contains(".example.com/")) << link->GetURL();
}

TEST(DialogsTest, HistoryOpensAtItsBlueUnderlinedHeading) {
    CHistoryDialog dialog(nullptr);
    auto* text = dynamic_cast<wxTextCtrl*>(dialog.FindWindow("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetInsertionPoint(), 0);
    EXPECT_TRUE(text->GetValue().StartsWith(
        "KTR4820 Batteryless Temperature Measurement - History\n\nTested Reader\n"));
    EXPECT_TRUE(text->GetValue().EndsWith("...on development...\n"));
    wxTextAttr heading;
    ASSERT_TRUE(text->GetStyle(1, heading));
    EXPECT_EQ(heading.GetTextColour(), *wxBLUE);
    EXPECT_TRUE(heading.GetFont().GetUnderlined());
}

} // namespace
