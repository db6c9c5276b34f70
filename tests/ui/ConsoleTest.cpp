#include "CConsole.h"
#include "ConsoleOwner.h"
#include "MapWatch.h"
#include "ScriptedPrompts.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

class HidingOwner : public ConsoleOwner {
public:
    void ShowConsole(bool show) override {
        calls.push_back(show);
        console->Show(show);
    }
    FilePrompts* ConsolePrompts() override { return &prompts; }
    CConsole* console = nullptr;
    std::vector<bool> calls;
    ScriptedPrompts prompts;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { Make(ConsoleRing::kDefaultLines); }
    void TearDown() override {
        console->Destroy();
        WindowDriver::RunFor(20);
    }
    void Make(std::size_t lineLimit) {
        if (console != nullptr)
            console->Destroy();
        console = new CConsole(nullptr, &owner, lineLimit);
        owner.console = console;
    }
    void Pause(bool paused) { WindowDriver::Command(console, wxConsoleFrame::ID_TOOL_PAUSE, paused); }
    void Clear() { WindowDriver::Command(console, wxConsoleFrame::ID_TOOL_CLEAR); }
    // Lets the event loop take the lines of this turn to the view.
    void Settle() {
        ASSERT_TRUE(WindowDriver::RunUntil([this] { return console->IsViewCurrent(); }, 2000));
    }
    static std::string Line(int number) { return "RX << line " + std::to_string(number) + "\n"; }
    static wxString Lines(int first, int end) {
        std::string text;
        for (int number = first; number < end; ++number)
            text += Line(number);
        return wxString::FromUTF8(text);
    }

    HidingOwner owner;
    CConsole* console = nullptr;
};

TEST_F(ConsoleTest, LinesLoggedWhileHiddenAreKeptAndAppearWhenOpened) {
    EXPECT_FALSE(console->IsShown());
    console->Append("TX >> S1001\n");
    console->Append("Temperature 25\xB0"
                    "C\n");
    WindowDriver::RunFor(20);
    EXPECT_EQ(console->GetDisplayedText(), "") << "a hidden console does no text work";
    EXPECT_EQ(console->Lines().Size(), 2u);

    console->Show(true);
    EXPECT_EQ(console->GetDisplayedText(), wxString::FromUTF8("TX >> S1001\nTemperature 25\xC2\xB0"
                                                              "C\n"));

    auto* text = dynamic_cast<wxTextCtrl*>(console->FindWindow("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetDefaultStyle().GetTextColour(), *wxBLUE);
    EXPECT_EQ(text->GetDefaultStyle().GetFont().GetFamily(), wxFONTFAMILY_TELETYPE);
    EXPECT_EQ(text->GetRect(), wxRect(console->GetClientSize())) << "the text fills the window";
}

TEST_F(ConsoleTest, PauseHoldsTextBackAndResumeShowsItOnceInOrder) {
    console->Show(true);
    console->Append("before\n");
    Settle();
    Pause(true);
    console->Append("one\n");
    console->Append("two\n");
    console->Append("three\n");
    WindowDriver::RunFor(20);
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
    console->Show(true);
    console->Append("shown\n");
    Settle();
    ASSERT_EQ(console->GetDisplayedText(), "shown\n");
    Pause(true);
    console->Append("held\n");
    Clear();
    EXPECT_TRUE(console->IsPaused());
    EXPECT_EQ(console->GetDisplayedText(), "");
    console->Append("after clear\n");
    Pause(false);
    EXPECT_EQ(console->GetDisplayedText(), "after clear\n");
    EXPECT_EQ(console->Lines().Size(), 1u) << "clear empties what Save Console writes too";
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
    owner.ShowConsole(true);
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

// The lines of one event-loop turn reach the view in one change, however many they are.
TEST_F(ConsoleTest, LinesOfOneTurnReachTheViewTogether) {
    console->Show(true);
    auto* text = dynamic_cast<wxTextCtrl*>(console->FindWindow("text"));
    ASSERT_NE(text, nullptr);
    int changes = 0;
    text->Bind(wxEVT_TEXT, [&changes](wxCommandEvent&) { ++changes; });
    for (int number = 0; number < 40; ++number)
        console->Append(Line(number).c_str());
    EXPECT_EQ(console->GetDisplayedText(), "") << "the view waits for the end of the turn";
    Settle();
    EXPECT_EQ(console->GetDisplayedText(), Lines(0, 40));
    EXPECT_EQ(changes, 1);
}

// Whether the lines come while the console is open, hidden or paused, the view ends up showing exactly
// what the ring keeps, and never more lines than its limit.
TEST_F(ConsoleTest, ViewShowsTheRingsNewestLinesWithinItsBound) {
    Make(100); // trimmed in chunks of 5
    auto* text = dynamic_cast<wxTextCtrl*>(console->FindWindow("text"));
    ASSERT_NE(text, nullptr);
    const auto expectRing = [&](int end) {
        const int first = static_cast<int>(console->Lines().FirstLine());
        EXPECT_GE(first, end - 100);
        EXPECT_LE(first, end - 95);
        EXPECT_EQ(console->GetDisplayedText(), Lines(first, end));
        EXPECT_LE(text->GetNumberOfLines(), 101) << "100 lines and the empty one after the last line end";
    };
    int next = 0;
    const auto appendTurns = [&](int turns) {
        for (int turn = 0; turn < turns; ++turn) {
            for (int line = 0; line < 7; ++line)
                console->Append(Line(next++).c_str());
            if (console->IsShown() && !console->IsPaused())
                Settle();
        }
    };
    appendTurns(40); // hidden from the start: more than the ring holds
    console->Show(true);
    expectRing(next);
    appendTurns(60); // shown: the view trims its start with the ring
    expectRing(next);
    Pause(true);
    appendTurns(3); // fewer than the view still shares with the ring
    Pause(false);
    expectRing(next);
    Pause(true);
    appendTurns(30); // everything shown has left the ring meanwhile
    Pause(false);
    expectRing(next);
    console->Hide();
    appendTurns(5);
    console->Show(true);
    expectRing(next);
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Save Console writes what the ring keeps (not only what a paused view shows), as UTF-8; an existing file
// is replaced only when the user agrees.
TEST_F(ConsoleTest, SaveConsoleWritesTheKeptLinesAndAsksBeforeReplacing) {
    Make(100);
    char scratch[] = "/tmp/console-save-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch), nullptr);
    const std::filesystem::path path = std::filesystem::path(scratch) / "console.txt";
    console->Show(true);
    Pause(true);
    for (int number = 0; number < 250; ++number)
        console->Append(Line(number).c_str());
    console->Append("Temperature 25\xB0"
                    "C\n");
    std::string expected = Lines(static_cast<int>(console->Lines().FirstLine()), 250).utf8_string();
    expected += "Temperature 25\xC2\xB0"
                "C\n";

    owner.prompts.savePaths.push_back({wxString(path.string()), 0});
    WindowDriver::Command(console, wxConsoleFrame::ID_SAVE_CONSOLE);
    EXPECT_EQ(FileText(path), expected);
    EXPECT_TRUE(owner.prompts.errors.empty());

    // A file that exists stays as it is unless the user says to replace it.
    console->Append("one more\n");
    owner.prompts.savePaths.push_back({wxString(path.string()), 0});
    owner.prompts.replace = false;
    WindowDriver::Command(console, wxConsoleFrame::ID_SAVE_CONSOLE);
    EXPECT_EQ(owner.prompts.replaceAsked.size(), 1u);
    EXPECT_EQ(FileText(path), expected);
    owner.prompts.savePaths.push_back({wxString(path.string()), 0});
    owner.prompts.replace = true;
    WindowDriver::Command(console, wxConsoleFrame::ID_SAVE_CONSOLE);
    EXPECT_EQ(FileText(path).substr(FileText(path).size() - 9), "one more\n");

    // A folder that is not there: the error is shown and nothing is written.
    owner.prompts.savePaths.push_back({wxString(scratch) + "/missing/console.txt", 0});
    WindowDriver::Command(console, wxConsoleFrame::ID_SAVE_CONSOLE);
    EXPECT_EQ(owner.prompts.errors.size(), 1u);
    std::filesystem::remove_all(scratch);
}

} // namespace
