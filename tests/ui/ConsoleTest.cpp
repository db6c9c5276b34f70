#include "CConsole.h"
#include "ConsoleOwner.h"
#include "MapWatch.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

namespace {

class HidingOwner : public ConsoleOwner {
public:
    void ShowConsole(bool show) override {
        calls.push_back(show);
        console->Show(show);
    }
    CConsole* console = nullptr;
    std::vector<bool> calls;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        console = new CConsole(nullptr, &owner);
        owner.console = console;
    }
    void TearDown() override {
        console->Destroy();
        WindowDriver::RunFor(20);
    }
    void Pause(bool paused) { WindowDriver::Command(console, wxConsoleFrame::ID_TOOL_PAUSE, paused); }
    void Clear() { WindowDriver::Command(console, wxConsoleFrame::ID_TOOL_CLEAR); }

    HidingOwner owner;
    CConsole* console = nullptr;
};

TEST_F(ConsoleTest, StartsHiddenAndKeepsTextThatArrivesWhileHidden) {
    EXPECT_FALSE(console->IsShown());
    console->Append("TX >> S1001\n");
    console->Append("Temperature 25\xB0"
                    "C\n");
    EXPECT_EQ(console->GetDisplayedText(), wxString::FromUTF8("TX >> S1001\nTemperature 25\xC2\xB0"
                                                              "C\n"));

    auto* text = dynamic_cast<wxTextCtrl*>(console->FindWindow("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetDefaultStyle().GetTextColour(), *wxBLUE);
    EXPECT_EQ(text->GetDefaultStyle().GetFont().GetFamily(), wxFONTFAMILY_TELETYPE);
    EXPECT_EQ(text->GetRect(), wxRect(console->GetClientSize())) << "the text fills the window";
}

TEST_F(ConsoleTest, PauseHoldsTextBackAndResumeShowsItOnceInOrder) {
    console->Append("before\n");
    Pause(true);
    console->Append("one\n");
    console->Append("two\n");
    console->Append("three\n");
    EXPECT_TRUE(console->IsPaused());
    EXPECT_EQ(console->GetDisplayedText(), "before\n");

    Pause(false);
    EXPECT_FALSE(console->IsPaused());
    EXPECT_EQ(console->GetDisplayedText(), "before\none\ntwo\nthree\n");

    // The next pause starts empty, so nothing from the last one comes back.
    Pause(true);
    console->Append("four\n");
    Pause(false);
    EXPECT_EQ(console->GetDisplayedText(), "before\none\ntwo\nthree\nfour\n");
}

TEST_F(ConsoleTest, ClearWhilePausedDropsHeldTextAndStaysPaused) {
    console->Append("shown\n");
    Pause(true);
    console->Append("held\n");
    Clear();
    EXPECT_TRUE(console->IsPaused());
    EXPECT_EQ(console->GetDisplayedText(), "");
    console->Append("after clear\n");
    Pause(false);
    EXPECT_EQ(console->GetDisplayedText(), "after clear\n");
}

TEST_F(ConsoleTest, CloseBoxAsksTheOwnerToHideAndKeepsTheWindow) {
    WindowDriver::MapWatch onScreen(console);
    console->Show(true);
    ASSERT_TRUE(onScreen.WaitUntil(true));
    console->Append("kept\n");
    EXPECT_TRUE(console->Close());
    WindowDriver::RunFor(20);
    EXPECT_EQ(owner.calls, std::vector<bool>{false});
    EXPECT_FALSE(console->IsShown());
    EXPECT_FALSE(console->IsBeingDeleted());
    EXPECT_EQ(console->GetDisplayedText(), "kept\n");
}

TEST_F(ConsoleTest, ShownConsoleFollowsTheLatestLine) {
    WindowDriver::MapWatch onScreen(console);
    console->Show(true);
    ASSERT_TRUE(onScreen.WaitUntil(true));
    auto* text = dynamic_cast<wxTextCtrl*>(console->FindWindow("text"));
    ASSERT_NE(text, nullptr);
    // Lines arrive one exchange at a time, with the event loop running in between.
    for (int line = 1; line <= 30; ++line) {
        console->Append(wxString::Format("RX << line %d\n", line).ToStdString().c_str());
        WindowDriver::RunFor(1);
    }
    const auto lastLineInView = [text] {
        const int top = text->PositionToCoords(text->GetLastPosition() - 1).y;
        return top >= 0 && top < text->GetClientSize().y;
    };
    EXPECT_TRUE(WindowDriver::RunUntil(lastLineInView, 1000)) << "the newest line is scrolled out of view";
}

} // namespace
