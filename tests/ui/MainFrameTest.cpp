/*
 * Tests the main window as a user would meet it, with real windows, menu commands and clicks,
 * against a simulated reader process. The fixture unplugs all ports and opens a fresh frame for
 * each test; a test that needs a reader starts a simulator, maps it to a port and connects. Reader
 * work and window destruction finish later in the event loop, so the tests run that loop until a
 * condition holds and only then check the result. Windows are held by weak references, which turn
 * null when the window is destroyed, and that is how closing is detected.
 */
#include "CConsole.h"
#include "CStatusBar.h"
#include "CTimePlot.h"
#include "FrameDriver.h"
#include "GuiTestSupport.h"
#include "InventoryPage.h"
#include "MapWatch.h"
#include "MeasurementPage.h"
#include "Pictures.h"
#include "ReaderCommands.h"
#include "ResultsPage.h"
#include "SimProcess.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace {

// How long the event loop may run before a closed or destroyed window counts as still there.
constexpr int kCloseTimeoutMs = 2000;

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Before the frame exists, so a mapping left by an earlier test cannot reach the new
        // window. Tests map their own simulator afterwards.
        GuiTest::UnplugAllPorts();
        frame = FrameDriver::NewMainFrame();
        frame->Show(true);
        consoleOnScreen = std::make_unique<WindowDriver::MapWatch>(frame->GetConsole());
        WindowDriver::RunFor(50);
    }
    void TearDown() override {
        // The watch refers to the console, so it is dropped before the frame takes the console
        // away.
        consoleOnScreen.reset();
        if (frame)
            frame->Destroy();
        // Destroying a top-level window is deferred to the event loop, so the loop has to run
        // before the weak reference turns null. After a test that closed the frame itself the
        // condition holds at once.
        WindowDriver::RunUntil([this] { return !frame; }, kCloseTimeoutMs);
    }
    // Closes the frame through the normal close path, unlike TearDown, which destroys it directly.
    // Returns false when the frame still exists after the timeout.
    bool CloseAndWait() {
        consoleOnScreen.reset(); // the console goes with the frame
        frame->Close();
        return WindowDriver::RunUntil([this] { return !frame; }, kCloseTimeoutMs);
    }
    bool ToolShows(int id, const char* picture) {
        // The expected picture is rendered at the size the tool really shows, so both sides have
        // equal dimensions.
        const wxBitmap shown = frame->GetToolBar()->FindById(id)->GetNormalBitmap();
        return GuiTest::SamePicture(shown,
                                    PictureBundle(picture, kToolPictureSize).GetBitmap(shown.GetSize()));
    }
    // Checks the console window, the menu item, the tool's state and the tool's picture together,
    // so one call proves that none of them has fallen behind the others.
    void ExpectConsoleShown(bool shown) {
        // Lets the display map or unmap the console before the next step, as a user's pace would.
        EXPECT_TRUE(consoleOnScreen->WaitUntil(shown));
        EXPECT_EQ(frame->GetConsole()->IsShown(), shown);
        EXPECT_EQ(FrameDriver::MenuItem(*frame, "Options", "Reader Console")->IsChecked(), shown);
        EXPECT_EQ(frame->GetToolBar()->GetToolState(CMainFrame::ID_TOOL_CONSOLE), shown);
        EXPECT_TRUE(ToolShows(CMainFrame::ID_TOOL_CONSOLE, shown ? "ICO_CONSOLE_ON" : "ICO_CONSOLE_OFF"));
    }
    // The page must already be in the notebook, as its index is looked up there. The short run of
    // the event loop lets the page be laid out and painted before a test measures or clicks on it.
    void SelectPage(wxWindow* page) {
        frame->Notebook()->SetSelection(frame->Notebook()->GetPageIndex(page));
        WindowDriver::RunFor(100);
    }

    // Turns null when the frame is destroyed, which the waits here and the test in TearDown rely
    // on.
    wxWeakRef<CMainFrame> frame;
    std::unique_ptr<WindowDriver::MapWatch> consoleOnScreen;
};

TEST_F(MainFrameTest, StatusFieldsFitTheirTextsKeepTheEndOfLongOnesAndShowTheWholeTextAsTooltip) {
    wxStatusBar* bar = frame->GetStatusBar();
    // What a field shows: its text, its middle given up when the field is too narrow.
    auto shown = [bar](int field) {
        wxRect rect;
        bar->GetFieldRect(field, rect);
        wxClientDC dc(bar);
        dc.SetFont(bar->GetFont());
        // The text gets the field's width less a margin on each side, measured with the bar's own
        // font, since a different font would shorten at a different place.
        return CStatusBar::Shown(bar->GetStatusText(field), dc, rect.width - 2 * CStatusBar::kMargin);
    };
    auto tooltipAt = [bar](int field) {
        wxRect rect;
        bar->GetFieldRect(field, rect);
        // A motion event in the middle of the field stands in for the mouse. The bar has one
        // tooltip for all its fields, so it must be read right after the event for the field in
        // question.
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
        bar->GetEventHandler()->ProcessEvent(motion);
        return bar->GetToolTipText();
    };
    // Empty ends mark the case whose texts fit. Otherwise readerEnd and dataEnd are the parts that
    // must survive the shortening.
    const struct {
        const char* what;
        wxString reader;
        wxString data;
        wxString readerEnd;
        wxString dataEnd;
    } cases[] = {
        {"short texts", "TORVEXA RKB on COM3 (/dev/ttyUSB0)", "Report saved to /tmp/r.txt", "", ""},
        {"a long device path and a lost reader",
         "TORVEXA RKB lost on COM3 (/dev/serial/by-id/usb-Torvexa_Reader_RKB_0123456789ABCDEF-if00-port0): "
         "the reader did not answer - Reconnect: Ctrl+R",
         "Measurements exported to /home/someone/Documents/measurements/2026/december/cold-room-north/"
         "E03E123456789ABC-2026-12-18-measurements.csv",
         "Reconnect: Ctrl+R", "E03E123456789ABC-2026-12-18-measurements.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Field 0 holds the reader and field 2 the data message. Field 1 keeps the system
        // description and is not written here.
        frame->SetStatusText(c.reader, 0);
        frame->SetStatusText(c.data, 2);
        WindowDriver::RunFor(50);
        ASSERT_NE(dynamic_cast<CStatusBar*>(bar), nullptr);
        if (c.readerEnd.empty()) {
            // Room for everything: each text whole.
            EXPECT_EQ(shown(0), c.reader);
            EXPECT_EQ(shown(2), c.data);
        } else {
            // Guards the case itself: were the window wide enough for the whole text, the checks
            // on both ends would pass without any shortening.
            EXPECT_NE(shown(0), c.reader) << "the test's texts should not fit";
            EXPECT_TRUE(shown(0).EndsWith(c.readerEnd)) << shown(0);
            EXPECT_TRUE(shown(0).StartsWith("TORVEXA RKB lost")) << shown(0);
            EXPECT_TRUE(shown(2).EndsWith(c.dataEnd)) << shown(2);
            EXPECT_TRUE(shown(2).StartsWith("Measurements")) << shown(2);
        }
        // The tooltip carries the full text in both cases, also where the field shows it whole.
        EXPECT_EQ(tooltipAt(0), c.reader);
        EXPECT_EQ(tooltipAt(2), c.data);
        EXPECT_EQ(tooltipAt(1), wxGetOsDescription());
    }
    WindowDriver::SaveScreenshot(frame, GuiTest::ScreenshotPath("status-bar-long-texts.png"));
}

TEST_F(MainFrameTest, StartsDisconnectedWithDefaultsAndHiddenConsole) {
    EXPECT_EQ(frame->GetTitle(), "KTR4820 Batteryless Temperature Measurement 1.0");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "No Reader Connected");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), wxGetOsDescription());
    EXPECT_EQ(frame->GetStatusBarPane(), -1) << "menu and tool help would overwrite the reader name";

    EXPECT_FALSE(frame->IsConnected());
    EXPECT_FALSE(FrameDriver::MenuItem(*frame, "File", "Connect Reader")->IsChecked());
    EXPECT_FALSE(frame->GetToolBar()->GetToolState(CMainFrame::ID_TOOL_CONNECT));
    EXPECT_TRUE(ToolShows(CMainFrame::ID_TOOL_CONNECT, "ICO_CONNECT_OFF"));
    EXPECT_FALSE(frame->Inventory().InventoryButton()->IsEnabled());
    EXPECT_FALSE(frame->Inventory().ReaderDefaultButton()->IsEnabled());
    EXPECT_FALSE(frame->Measurement().StartButton()->IsEnabled());
    // The one operation button here that is enabled without a reader.
    EXPECT_TRUE(frame->Results().GetResultsButton()->IsEnabled());
    EXPECT_EQ(frame->Measurement().RfButton()->GetLabel(), "RF On");
    EXPECT_FALSE(frame->Measurement().RfOn());
    EXPECT_EQ(frame->Measurement().IntervalField()->GetValue(), "10");
    EXPECT_EQ(frame->Measurement().LoadTimeField()->GetValue(), "3");
    ExpectConsoleShown(false);

    const wxString pages[] = {"Tag Inventory", "Temparature Measurement", "Results"};
    ASSERT_EQ(frame->Notebook()->GetPageCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(frame->Notebook()->GetPageText(i), pages[i]);
    EXPECT_EQ(frame->Notebook()->GetSelection(), 0);
    // Compared with a rectangle at the origin that has the client area's size, so a gap on any
    // side fails.
    EXPECT_EQ(frame->Notebook()->GetRect(), wxRect(frame->GetClientSize()))
        << "the notebook fills the window";
    // None of the three close styles may be set, so no tab offers to close its page.
    EXPECT_EQ(frame->Notebook()->GetWindowStyleFlag() &
                  (wxAUI_NB_CLOSE_BUTTON | wxAUI_NB_CLOSE_ON_ACTIVE_TAB | wxAUI_NB_CLOSE_ON_ALL_TABS),
              0);
}

TEST_F(MainFrameTest, ConsoleMenuToolAndCloseBoxStayInStep) {
    const int menuId = FrameDriver::MenuItem(*frame, "Options", "Reader Console")->GetId();
    // The console is switched from the menu first and then from the tool, and after each step all
    // indicators must agree, whichever control was used.
    WindowDriver::Command(frame, menuId, true);
    ExpectConsoleShown(true);
    WindowDriver::Command(frame, CMainFrame::ID_TOOL_CONSOLE, false);
    ExpectConsoleShown(false);
    WindowDriver::Command(frame, CMainFrame::ID_TOOL_CONSOLE, true);
    ExpectConsoleShown(true);

    frame->GetConsole()->Append("kept\n");
    // Closing the console only hides it: the window is used again below and must still hold the
    // line appended here.
    frame->GetConsole()->Close();
    WindowDriver::RunFor(20);
    ExpectConsoleShown(false);

    WindowDriver::Command(frame, menuId, true);
    ExpectConsoleShown(true);
    EXPECT_EQ(frame->GetConsole()->GetDisplayedText(), "kept\n");
}

// A main window that takes a last look at itself just before it goes (after its last reader job when it is
// closed).
class LastLookFrame : public CMainFrame {
public:
    explicit LastLookFrame(std::function<void(CMainFrame&)> lastLook)
        : CMainFrame(nullptr), m_lastLook(std::move(lastLook)) {
        UsePrompts(std::make_unique<ScriptedPrompts>());
        BuildLaterPages();
    }
    // Runs the callback before the base class starts the destruction, so it still sees a complete
    // window with its console.
    bool Destroy() override {
        m_lastLook(*this);
        return CMainFrame::Destroy();
    }

private:
    std::function<void(CMainFrame&)> m_lastLook;
};

TEST_F(MainFrameTest, ClosingWhileConnectedDisconnectsTheReaderWhileTheConsoleStillExists) {
    // The lines the console keeps (a console never opened shows none of them).
    std::string consoleAtTheEnd;
    // The callback writes into the local string above, which therefore has to outlive this window.
    // The fixture's own frame stays open beside it.
    wxWeakRef<CMainFrame> closing(new LastLookFrame(
        [&](CMainFrame& window) { window.GetConsole()->Lines().AppendText(0, consoleAtTheEnd); }));
    closing->Show(true);
    SimProcess sim({"--family", "RKB"});
    sim.mapToCom(4);
    ASSERT_TRUE(FrameDriver::ConnectOn(*closing, 4));
    EXPECT_EQ(closing->GetStatusBar()->GetStatusText(0), "TORVEXA RKB on COM4 (" + sim.ptyPath() + ")");
    // Forgets the commands of connecting, so the log checked at the end holds only what closing
    // sent.
    sim.clearLog();

    closing->Close();
    ASSERT_TRUE(WindowDriver::RunUntil([&] { return !closing; }, kCloseTimeoutMs));

    EXPECT_NE(consoleAtTheEnd.find("Disconnect Reader\nTX >> S1000\n"), std::string::npos) << consoleAtTheEnd;
    // The length is checked first because the subtraction is unsigned: with a shorter console text
    // it would wrap round and compare() would throw. The line has 19 characters, so in a text of
    // 100 the comparison starts at 81.
    const std::string lastLine = "TORVEXA close PORT\n";
    EXPECT_TRUE(
        consoleAtTheEnd.size() >= lastLine.size() &&
        consoleAtTheEnd.compare(consoleAtTheEnd.size() - lastLine.size(), lastLine.size(), lastLine) == 0)
        << consoleAtTheEnd;
    // Exactly one command may arrive while closing, the one that releases the reader.
    EXPECT_EQ(sim.receivedCommands(), std::vector<std::string>{cmd::kReleaseReader});
}

TEST_F(MainFrameTest, ClosingWithArmedTimersLeavesNoTimerEventBehind) {
    // Lives in the test rather than in the window, so the count can still be read after the frame
    // is gone.
    const FrameDriver::TimerTicks ticks(*frame);
    // One tick while the window is open proves that the counter works; without it, a count that
    // stays the same later would prove nothing.
    frame->Inventory().Timer().StartOnce(60);
    EXPECT_TRUE(WindowDriver::RunUntil([&] { return ticks.Count() == 1; }, 1000));

    for (wxTimer* timer :
         {&frame->Inventory().Timer(), &frame->Measurement().StartTimer(), &frame->Measurement().StopTimer()})
        timer->StartOnce(60);
    ASSERT_TRUE(CloseAndWait());
    // Runs well past the 60 ms the timers were set to, so one that survived its window would have
    // ticked by now.
    WindowDriver::RunFor(200);
    EXPECT_EQ(ticks.Count(), 1) << "a timer ticked after its window went";
}

TEST_F(MainFrameTest, MenusShowTheShortcutsAndTheTagItemsActAsTheirButtons) {
    const std::pair<wxMenuItem*, const char*> shortcuts[] = {
        {FrameDriver::MenuItem(*frame, "File", "Connect Reader"), "Ctrl+O"},
        {FrameDriver::MenuItem(*frame, "File", "Reconnect"), "Ctrl+R"},
        {FrameDriver::MenuItem(*frame, "Tag", "Inventory"), "Ctrl+I"},
        {FrameDriver::MenuItem(*frame, "Tag", "Start Measurement"), "Ctrl+M"},
        {FrameDriver::MenuItem(*frame, "Tag", "Get Monitor Results"), "Ctrl+G"}};
    // The accelerator is asserted first, as the next line dereferences it.
    for (const auto& [item, keys] : shortcuts) {
        ASSERT_NE(item->GetAccel(), nullptr) << item->GetItemLabelText();
        EXPECT_EQ(item->GetAccel()->ToString(), keys) << item->GetItemLabelText();
    }
    // Disconnected: the items are as disabled as their buttons, and a shortcut sends nothing.
    EXPECT_FALSE(FrameDriver::MenuItem(*frame, "Tag", "Inventory")->IsEnabled());
    EXPECT_FALSE(FrameDriver::MenuItem(*frame, "Tag", "Start Measurement")->IsEnabled());
    EXPECT_FALSE(FrameDriver::MenuItem(*frame, "File", "Reconnect")->IsEnabled())
        << "no reader was ever connected";

    SimProcess sim({"--family", "RKB"});
    sim.mapToCom(4);
    ASSERT_TRUE(FrameDriver::ConnectOn(*frame, 4));
    EXPECT_TRUE(FrameDriver::MenuItem(*frame, "Tag", "Inventory")->IsEnabled());
    sim.clearLog();
    // Sent by the menu item's id, without touching the button. The tag's UID in the field shows
    // that the item started a real inventory.
    WindowDriver::Command(frame, FrameDriver::MenuItem(*frame, "Tag", "Inventory")->GetId());
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame));
    EXPECT_TRUE(frame->Inventory().UidField()->GetValue().StartsWith("E0 3E 48 20 1A 2B 3C 4D"))
        << frame->Inventory().UidField()->GetValue();
}

TEST_F(MainFrameTest, RfButtonFollowsTheFieldTheLastOperationLeft) {
    SimProcess sim({"--family", "RKB", "--image", SimProcess::imagePath("full-monitor.img")});
    sim.mapToCom(4);
    ASSERT_TRUE(FrameDriver::ConnectOn(*frame, 4));
    SelectPage(&frame->Measurement());
    // Switches the field on first, so that the readout below has something to switch off and the
    // label really has to change back.
    WindowDriver::Click(frame->Measurement().RfButton());
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame));
    EXPECT_EQ(frame->Measurement().RfButton()->GetLabel(), "RF Off");
    EXPECT_TRUE(frame->Measurement().RfOn());

    // The readout ends with the field off: the button offers to switch it on again.
    WindowDriver::Command(frame, FrameDriver::MenuItem(*frame, "Tag", "Get Monitor Results")->GetId());
    // The readout gets 30 seconds instead of the default wait.
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame, 30000));
    EXPECT_EQ(sim.receivedCommands().back(), "F00000");
    EXPECT_EQ(frame->Measurement().RfButton()->GetLabel(), "RF On");
    EXPECT_FALSE(frame->Measurement().RfOn());

    // A switch the reader refuses leaves the button as the field is.
    ASSERT_EQ(sim.control("fault nak 10").substr(0, 2), "OK");
    WindowDriver::Click(frame->Measurement().RfButton());
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame, 30000));
    EXPECT_EQ(frame->Measurement().RfButton()->GetLabel(), "RF On");
    EXPECT_FALSE(frame->Measurement().RfOn());
}

// A continuous inventory shows each change of what it finds, and between runs the page keeps the last
// result rather than clearing and refilling it every cycle.
TEST_F(MainFrameTest, AContinuousInventoryShowsEveryChangeAndNothingBetweenItsRuns) {
    SimProcess sim({"--family", "RKB"});
    sim.mapToCom(5);
    ASSERT_TRUE(FrameDriver::ConnectOn(*frame, 5));
    std::vector<wxString> shown;
    // Records the field at each text event, so a brief clearing between two runs is caught even
    // when the final text looks right. Skip() passes the event on to any other handler.
    frame->Inventory().UidField()->Bind(wxEVT_TEXT, [&](wxCommandEvent& event) {
        shown.push_back(frame->Inventory().UidField()->GetValue());
        event.Skip();
    });
    const auto found = [&] {
        return frame->Inventory().UidField()->GetValue().StartsWith("E0 3E 48 20 1A 2B 3C 4D");
    };
    const FrameDriver::TimerTicks ticks(*frame);
    // Waits for that many further timer ticks, counted from the call: with 2 ticks so far,
    // runsFor(5) returns once the count reaches 7, or false after 20 seconds.
    const auto runsFor = [&](int runs) {
        const int before = ticks.Count();
        return WindowDriver::RunUntil([&] { return ticks.Count() >= before + runs; }, 20000);
    };
    frame->Inventory().ContinuousBox()->SetValue(true);
    WindowDriver::Click(frame->Inventory().InventoryButton());
    ASSERT_TRUE(WindowDriver::RunUntil(found, 10000));
    const wxString uid = frame->Inventory().UidField()->GetValue();
    // Several cycles with the tag unchanged, in which the field must not be written. The waits
    // after the later changes serve the same purpose.
    ASSERT_TRUE(runsFor(5));
    ASSERT_EQ(sim.control("field out").substr(0, 2), "OK");
    ASSERT_TRUE(WindowDriver::RunUntil(
        [&] { return frame->Inventory().UidField()->GetValue() == "Not Found"; }, 10000));
    EXPECT_EQ(frame->Inventory().AfiField()->GetValue(), "");
    ASSERT_TRUE(runsFor(3));
    ASSERT_EQ(sim.control("field in").substr(0, 2), "OK");
    ASSERT_TRUE(WindowDriver::RunUntil(found, 10000));
    ASSERT_TRUE(runsFor(3));
    // Clearing the box ends the repetition, but a run may still be under way, so both the timer
    // and the reader must be idle. The handler above writes to a local vector, so no run may go on
    // after the test returns.
    frame->Inventory().ContinuousBox()->SetValue(false);
    ASSERT_TRUE(WindowDriver::RunUntil(
        [&] { return !frame->Inventory().Timer().IsRunning() && !frame->IsReaderBusy(); }, 10000));

    // Whatever the field showed before the first find is left out. From there on exactly three
    // changes are allowed: found, not found, found again.
    const auto first = std::find(shown.begin(), shown.end(), uid);
    ASSERT_NE(first, shown.end());
    EXPECT_EQ(std::vector<wxString>(first, shown.end()), (std::vector<wxString>{uid, "Not Found", uid}));
    EXPECT_TRUE(found());
    EXPECT_FALSE(frame->Inventory().AfiField()->GetValue().empty());
}

// A folder for the test's own files, gone with it.
class ScratchFolder {
public:
    ScratchFolder() {
        char name[] = "/tmp/tempmon-ui-scratch-XXXXXX";
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor. mkdtemp replaces the X characters in the array, so the path is copied after
        // the call.
        EXPECT_NE(::mkdtemp(name), nullptr);
        path = name;
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

TEST_F(MainFrameTest, LostReaderIsSaidAtOnceAndTheNextOperationOpensItAgainByItsStableName) {
    SimProcess sim({"--family", "RKB"});
    // The reader's stable name, as a /dev/serial/by-id entry is: pulled out, it is gone.
    ScratchFolder byId;
    const std::string stable = byId.path + "/usb-Maker_Adapter_SN1-if00-port0";
    // The link leads to the simulator's terminal, and COM4 is then mapped to the link instead of
    // the terminal, so the program knows the reader by the stable name.
    ASSERT_EQ(::symlink(sim.ptyPath().c_str(), stable.c_str()), 0);
    ::setenv("DRAVLINK_COM4", stable.c_str(), 1);
    ASSERT_TRUE(FrameDriver::ConnectOn(*frame, 4));

    // The connection is cut and then the link removed, so neither the open port nor the name leads
    // to the reader when the click comes.
    ASSERT_EQ(sim.control("fault hangup").substr(0, 2), "OK");
    ::unlink(stable.c_str());
    WindowDriver::Click(frame->Inventory().InventoryButton());
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame));
    EXPECT_TRUE(frame->IsReaderLost());
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0),
              "TORVEXA RKB lost on COM4 (" + stable + ") - Reconnect: Ctrl+R");
    EXPECT_EQ(frame->Inventory().UidField()->GetValue(),
              "Reader lost: Reconnect (Ctrl+R), or start again to reopen it");
    EXPECT_FALSE(frame->Inventory().Timer().IsRunning());
    EXPECT_TRUE(frame->Inventory().InventoryButton()->IsEnabled())
        << "the next operation opens the reader again";

    // Plugged in again (the simulator's new terminal behind the same stable name).
    ASSERT_EQ(::symlink(sim.ptyPath().c_str(), stable.c_str()), 0);
    // The same button as before and no Connect: the operation itself has to open the port again.
    WindowDriver::Click(frame->Inventory().InventoryButton());
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame));
    EXPECT_FALSE(frame->IsReaderLost());
    // Reopened by its path, the reader is shown without a COM number.
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "TORVEXA RKB on " + stable);
    EXPECT_TRUE(frame->Inventory().UidField()->GetValue().StartsWith("E0 3E 48 20 1A 2B 3C 4D"))
        << frame->Inventory().UidField()->GetValue();
}

// The reader's device gone for good (terminal closed, its by-id link removed), during a continuous
// inventory and before a single one: the page and the status bar say the reader is lost, never "Not Found".
TEST_F(MainFrameTest, AReaderGoneForGoodIsLostOnTheInventoryPageNeverNotFound) {
    // Declared before the simulator, so the folder that holds its link is removed after the
    // simulator has ended.
    ScratchFolder byId;
    const std::string stable = byId.path + "/usb-Maker_Adapter_SN1-if00-port0";
    // Held by pointer so the test can end the process and start another in the middle. The
    // simulator is given the link's path, so a new one comes back under the same name.
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--family", "RKB", "--link", stable});
    ::setenv("DRAVLINK_COM4", stable.c_str(), 1);
    ASSERT_TRUE(FrameDriver::ConnectOn(*frame, 4));
    const std::string lostStatus = "TORVEXA RKB lost on COM4 (" + stable + ") - Reconnect: Ctrl+R";
    const wxString lostText = "Reader lost: Reconnect (Ctrl+R), or start again to reopen it";

    frame->Inventory().ContinuousBox()->SetValue(true);
    WindowDriver::Click(frame->Inventory().InventoryButton());
    ASSERT_TRUE(WindowDriver::RunUntil(
        [&] { return frame->Inventory().UidField()->GetValue().StartsWith("E0 3E 48 20 1A 2B 3C 4D"); },
        10000));
    // Ends the simulator while the continuous inventory is running, so the loss has to be noticed
    // by one of its cycles and not by a click.
    sim.reset();
    ASSERT_TRUE(
        WindowDriver::RunUntil([&] { return frame->IsReaderLost() && !frame->IsReaderBusy(); }, 20000));
    EXPECT_EQ(frame->Inventory().UidField()->GetValue(), lostText);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).ToStdString(), lostStatus);
    // The loss also ends the repetition: the box is cleared and the timer stopped. The clicks
    // below are therefore single inventories.
    EXPECT_FALSE(frame->Inventory().ContinuousBox()->GetValue());
    EXPECT_FALSE(frame->Inventory().Timer().IsRunning());

    // Back under its name, found; then gone again before a single inventory.
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--family", "RKB", "--link", stable});
    WindowDriver::Click(frame->Inventory().InventoryButton());
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame));
    EXPECT_FALSE(frame->IsReaderLost());
    EXPECT_TRUE(frame->Inventory().UidField()->GetValue().StartsWith("E0 3E 48 20 1A 2B 3C 4D"))
        << frame->Inventory().UidField()->GetValue();
    // This time the reader goes while nothing is running, so the click is the first to meet the
    // missing device.
    sim.reset();
    WindowDriver::Click(frame->Inventory().InventoryButton());
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame));
    EXPECT_TRUE(frame->IsReaderLost());
    EXPECT_EQ(frame->Inventory().UidField()->GetValue(), lostText);
    // Opened again by its stable name, it is named by it.
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).ToStdString(),
              "TORVEXA RKB lost on " + stable + " - Reconnect: Ctrl+R");
}

TEST_F(MainFrameTest, RememberedReaderIsReconnectedAtTheNextStartWhenAskedTo) {
    ScratchFolder config;
    // Copied into a string because the setenv below may invalidate the pointer from getenv. The
    // toolkit environment set the variable, so it is not null.
    const std::string testConfig = std::getenv("XDG_CONFIG_HOME");
    ::setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    SimProcess sim({"--family", "RKC"});
    sim.mapToCom(6);
    {
        // The first start: connects, ticks the menu item and closes, so that the second window
        // finds the choice and the reader in the configuration.
        wxWeakRef<CMainFrame> first(FrameDriver::NewMainFrame());
        EXPECT_FALSE(FrameDriver::MenuItem(*first, "File", "Reconnect at Start")->IsChecked());
        ASSERT_TRUE(FrameDriver::ConnectOn(*first, 6));
        WindowDriver::Command(first, FrameDriver::MenuItem(*first, "File", "Reconnect at Start")->GetId(),
                              true);
        first->Close();
        ASSERT_TRUE(WindowDriver::RunUntil([&] { return !first; }, kCloseTimeoutMs));
    }
    std::ifstream file(config.path + "/tempmon/tempmon.conf");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The reader is remembered by its device path, not by the COM number it was connected on.
    EXPECT_NE(saved.find("Last=" + sim.ptyPath()), std::string::npos) << saved;

    wxWeakRef<CMainFrame> second(FrameDriver::NewMainFrame());
    second->Show(true);
    EXPECT_TRUE(FrameDriver::MenuItem(*second, "File", "Reconnect at Start")->IsChecked());
    // No connect command is sent to this window, so a connection can only come from the remembered
    // reader.
    EXPECT_TRUE(
        WindowDriver::RunUntil([&] { return second->IsConnected() && !second->IsReaderBusy(); }, 10000));
    EXPECT_EQ(second->GetStatusBar()->GetStatusText(0), "TORVEXA RKC on " + sim.ptyPath());
    // The window goes before the configuration folder is switched back, so it spends its whole
    // life with this test's settings.
    second->Destroy();
    WindowDriver::RunUntil([&] { return !second; }, kCloseTimeoutMs);
    ::setenv("XDG_CONFIG_HOME", testConfig.c_str(), 1);
}

TEST_F(MainFrameTest, ResizeGrowsTheResultsTextAndPlotAndKeepsOtherControlsCentredAtTheirSize) {
    wxWindow* const fixed[] = {frame->Inventory().InventoryButton(),     frame->Inventory().UidField(),
                               frame->Inventory().ReaderDefaultButton(), frame->Measurement().RfButton(),
                               frame->Measurement().TemperatureField(),  frame->Measurement().StatusField(),
                               frame->Results().GetResultsButton()};
    // Each page is shown once before measuring, so the sizes recorded below come from a finished
    // layout.
    for (wxWindow* page :
         std::initializer_list<wxWindow*>{&frame->Inventory(), &frame->Measurement(), &frame->Results()})
        SelectPage(page);
    std::vector<wxSize> sizesBefore;
    for (wxWindow* control : fixed)
        sizesBefore.push_back(control->GetSize());
    const wxSize resultsBefore = frame->Results().ReportField()->GetSize();
    const wxSize plotBefore = frame->Results().SamplesPlotView()->GetSize();
    SelectPage(&frame->Inventory());
    // Read with the inventory page in front, and compared below while that page is still selected.
    const int buttonXBefore = frame->Inventory().InventoryButton()->GetPosition().x;

    const wxSize growth(200, 120);
    frame->SetSize(frame->GetSize() + growth);
    WindowDriver::RunFor(100);

    // A centred control moves by half the added width: 200 more pixels shift it by 100, with 2
    // pixels allowed for rounding.
    EXPECT_NEAR(frame->Inventory().InventoryButton()->GetPosition().x, buttonXBefore + growth.x / 2, 2);
    // The other pages are shown again so that they take on the new window size before their
    // controls are measured.
    for (wxWindow* page : std::initializer_list<wxWindow*>{&frame->Measurement(), &frame->Results()})
        SelectPage(page);
    for (size_t i = 0; i < std::size(fixed); ++i)
        EXPECT_EQ(fixed[i]->GetSize(), sizesBefore[i]) << "control " << i << " " << fixed[i]->GetLabel();
    // The report and the samples plot above it share the new height and take all the new width.
    const wxSize resultsGrowth = frame->Results().ReportField()->GetSize() - resultsBefore;
    const wxSize plotGrowth = frame->Results().SamplesPlotView()->GetSize() - plotBefore;
    EXPECT_EQ(resultsGrowth.x, growth.x);
    EXPECT_EQ(plotGrowth.x, growth.x);
    // The two shares must add up to exactly the 120 added pixels, so nothing is lost between them.
    // Each is about 60, with one pixel allowed for rounding.
    EXPECT_EQ(resultsGrowth.y + plotGrowth.y, growth.y);
    EXPECT_NEAR(resultsGrowth.y, growth.y / 2, 1);
}

TEST_F(MainFrameTest, EveryPageCanBePhotographed) {
    const std::pair<wxWindow*, const char*> pages[] = {{&frame->Inventory(), "page-tag-inventory.png"},
                                                       {&frame->Measurement(), "page-measurement.png"},
                                                       {&frame->Results(), "page-results.png"}};
    for (const auto& [page, name] : pages) {
        // The page has to be in front and painted before the picture is taken. Only the saving is
        // checked; the image is not compared with anything.
        SelectPage(page);
        EXPECT_TRUE(WindowDriver::SaveScreenshot(frame, GuiTest::ScreenshotPath(name))) << name;
    }
}

} // namespace
