#include "CConsole.h"
#include "CStatusBar.h"
#include "CTimePlot.h"
#include "GuiTestSupport.h"
#include "MainFrameProbe.h"
#include "MapWatch.h"
#include "Pictures.h"
#include "ReaderCommands.h"
#include "SimProcess.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/statusbr.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kCloseTimeoutMs = 2000;

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        GuiTest::UnplugAllPorts();
        frame = new MainFrameProbe();
        frame->Show(true);
        consoleOnScreen = std::make_unique<WindowDriver::MapWatch>(frame->GetConsole());
        WindowDriver::RunFor(50);
    }
    void TearDown() override {
        consoleOnScreen.reset();
        if (frame)
            frame->Destroy();
        WindowDriver::RunUntil([this] { return !frame; }, kCloseTimeoutMs);
    }
    bool CloseAndWait() {
        consoleOnScreen.reset(); // the console goes with the frame
        frame->Close();
        return WindowDriver::RunUntil([this] { return !frame; }, kCloseTimeoutMs);
    }
    bool ToolShows(int id, const char* picture) {
        const wxBitmap shown = frame->m_toolBar->FindById(id)->GetNormalBitmap();
        return GuiTest::SamePicture(shown,
                                    PictureBundle(picture, kToolPictureSize).GetBitmap(shown.GetSize()));
    }
    void ExpectConsoleShown(bool shown) {
        // Lets the display map or unmap the console before the next step, as a user's pace would.
        EXPECT_TRUE(consoleOnScreen->WaitUntil(shown));
        EXPECT_EQ(frame->GetConsole()->IsShown(), shown);
        EXPECT_EQ(frame->m_menuItemConsole->IsChecked(), shown);
        EXPECT_EQ(frame->m_toolBar->GetToolState(CMainFrame::ID_TOOL_CONSOLE), shown);
        EXPECT_TRUE(ToolShows(CMainFrame::ID_TOOL_CONSOLE, shown ? "ICO_CONSOLE_ON" : "ICO_CONSOLE_OFF"));
    }
    void SelectPage(wxWindow* page) {
        frame->m_notebook->SetSelection(frame->m_notebook->GetPageIndex(page));
        WindowDriver::RunFor(100);
    }

    wxWeakRef<MainFrameProbe> frame;
    std::unique_ptr<WindowDriver::MapWatch> consoleOnScreen;
};

TEST_F(MainFrameTest, StatusFieldsFitTheirTextsKeepTheEndOfLongOnesAndShowTheWholeTextAsTooltip) {
    wxStatusBar* bar = frame->m_statusBar;
    // What a field shows: its text, its middle given up when the field is too narrow.
    auto shown = [bar](int field) {
        wxRect rect;
        bar->GetFieldRect(field, rect);
        wxClientDC dc(bar);
        dc.SetFont(bar->GetFont());
        return CStatusBar::Shown(bar->GetStatusText(field), dc, rect.width - 2 * CStatusBar::kMargin);
    };
    auto tooltipAt = [bar](int field) {
        wxRect rect;
        bar->GetFieldRect(field, rect);
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
        bar->GetEventHandler()->ProcessEvent(motion);
        return bar->GetToolTipText();
    };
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
        frame->SetStatusText(c.reader, 0);
        frame->SetStatusText(c.data, 2);
        WindowDriver::RunFor(50);
        ASSERT_NE(dynamic_cast<CStatusBar*>(bar), nullptr);
        if (c.readerEnd.empty()) {
            // Room for everything: each text whole.
            EXPECT_EQ(shown(0), c.reader);
            EXPECT_EQ(shown(2), c.data);
        } else {
            EXPECT_NE(shown(0), c.reader) << "the test's texts should not fit";
            EXPECT_TRUE(shown(0).EndsWith(c.readerEnd)) << shown(0);
            EXPECT_TRUE(shown(0).StartsWith("TORVEXA RKB lost")) << shown(0);
            EXPECT_TRUE(shown(2).EndsWith(c.dataEnd)) << shown(2);
            EXPECT_TRUE(shown(2).StartsWith("Measurements")) << shown(2);
        }
        EXPECT_EQ(tooltipAt(0), c.reader);
        EXPECT_EQ(tooltipAt(2), c.data);
        EXPECT_EQ(tooltipAt(1), wxGetOsDescription());
    }
    WindowDriver::SaveScreenshot(frame, GuiTest::ScreenshotPath("status-bar-long-texts.png"));
}

TEST_F(MainFrameTest, StartsDisconnectedWithDefaultsAndHiddenConsole) {
    EXPECT_EQ(frame->GetTitle(), "KTR4820 Batteryless Temperature Measurement 1.0");
    EXPECT_EQ(frame->m_statusBar->GetStatusText(0), "No Reader Connected");
    EXPECT_EQ(frame->m_statusBar->GetStatusText(1), wxGetOsDescription());
    EXPECT_EQ(frame->GetStatusBarPane(), -1) << "menu and tool help would overwrite the reader name";

    EXPECT_FALSE(frame->IsConnected());
    EXPECT_FALSE(frame->m_menuItemConnect->IsChecked());
    EXPECT_FALSE(frame->m_toolBar->GetToolState(CMainFrame::ID_TOOL_CONNECT));
    EXPECT_TRUE(ToolShows(CMainFrame::ID_TOOL_CONNECT, "ICO_CONNECT_OFF"));
    EXPECT_FALSE(frame->m_buttonInventory->IsEnabled());
    EXPECT_FALSE(frame->m_buttonReaderDefault->IsEnabled());
    EXPECT_FALSE(frame->m_buttonStartMeasurement->IsEnabled());
    EXPECT_TRUE(frame->m_buttonGetResults->IsEnabled());
    EXPECT_EQ(frame->m_buttonRf->GetLabel(), "RF On");
    EXPECT_FALSE(frame->RfOn());
    EXPECT_EQ(frame->m_textCtrlInterval->GetValue(), "10");
    EXPECT_EQ(frame->m_textCtrlLoadTime->GetValue(), "3");
    ExpectConsoleShown(false);

    const wxString pages[] = {"Tag Inventory", "Temparature Measurement", "Results"};
    ASSERT_EQ(frame->m_notebook->GetPageCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(frame->m_notebook->GetPageText(i), pages[i]);
    EXPECT_EQ(frame->m_notebook->GetSelection(), 0);
    EXPECT_EQ(frame->m_notebook->GetRect(), wxRect(frame->GetClientSize()))
        << "the notebook fills the window";
    EXPECT_EQ(frame->m_notebook->GetWindowStyleFlag() &
                  (wxAUI_NB_CLOSE_BUTTON | wxAUI_NB_CLOSE_ON_ACTIVE_TAB | wxAUI_NB_CLOSE_ON_ALL_TABS),
              0);
}

TEST_F(MainFrameTest, ConsoleMenuToolAndCloseBoxStayInStep) {
    const int menuId = frame->m_menuItemConsole->GetId();
    WindowDriver::Command(frame, menuId, true);
    ExpectConsoleShown(true);
    WindowDriver::Command(frame, CMainFrame::ID_TOOL_CONSOLE, false);
    ExpectConsoleShown(false);
    WindowDriver::Command(frame, CMainFrame::ID_TOOL_CONSOLE, true);
    ExpectConsoleShown(true);

    frame->GetConsole()->Append("kept\n");
    frame->GetConsole()->Close();
    WindowDriver::RunFor(20);
    ExpectConsoleShown(false);

    WindowDriver::Command(frame, menuId, true);
    ExpectConsoleShown(true);
    EXPECT_EQ(frame->GetConsole()->GetDisplayedText(), "kept\n");
}

TEST_F(MainFrameTest, ClosingWhileConnectedDisconnectsTheReaderWhileTheConsoleStillExists) {
    SimProcess sim({"--family", "RKB"});
    sim.mapToCom(4);
    ASSERT_TRUE(frame->ConnectOn(4));
    EXPECT_EQ(frame->m_statusBar->GetStatusText(0), "TORVEXA RKB on COM4 (" + sim.ptyPath() + ")");
    sim.clearLog();
    // The lines the console keeps (a console never opened shows none of them).
    std::string consoleAtTheEnd;
    frame->beforeDestroy = [&] { frame->GetConsole()->Lines().AppendText(0, consoleAtTheEnd); };

    ASSERT_TRUE(CloseAndWait());

    EXPECT_NE(consoleAtTheEnd.find("Disconnect Reader\nTX >> S1000\n"), std::string::npos) << consoleAtTheEnd;
    const std::string lastLine = "TORVEXA close PORT\n";
    EXPECT_TRUE(
        consoleAtTheEnd.size() >= lastLine.size() &&
        consoleAtTheEnd.compare(consoleAtTheEnd.size() - lastLine.size(), lastLine.size(), lastLine) == 0)
        << consoleAtTheEnd;
    EXPECT_EQ(sim.receivedCommands(), std::vector<std::string>{cmd::kReleaseReader});
}

TEST_F(MainFrameTest, ClosingWithArmedTimersLeavesNoTimerEventBehind) {
    MainFrameProbe::timerEvents = 0;
    frame->m_timerInventory.StartOnce(60);
    EXPECT_TRUE(WindowDriver::RunUntil([] { return MainFrameProbe::timerEvents == 1; }, 1000));

    MainFrameProbe::timerEvents = 0;
    for (wxTimer* timer : {&frame->m_timerInventory, &frame->m_timerMeasureStart, &frame->m_timerMeasureStop})
        timer->StartOnce(60);
    ASSERT_TRUE(CloseAndWait());
    WindowDriver::RunFor(200);
    EXPECT_EQ(MainFrameProbe::timerEvents, 0);
}

TEST_F(MainFrameTest, MenusShowTheShortcutsAndTheTagItemsActAsTheirButtons) {
    const std::pair<wxMenuItem*, const char*> shortcuts[] = {{frame->m_menuItemConnect, "Ctrl+O"},
                                                             {frame->m_menuItemReconnect, "Ctrl+R"},
                                                             {frame->m_menuItemInventory, "Ctrl+I"},
                                                             {frame->m_menuItemStartMeasurement, "Ctrl+M"},
                                                             {frame->m_menuItemGetResults, "Ctrl+G"}};
    for (const auto& [item, keys] : shortcuts) {
        ASSERT_NE(item->GetAccel(), nullptr) << item->GetItemLabelText();
        EXPECT_EQ(item->GetAccel()->ToString(), keys) << item->GetItemLabelText();
    }
    // Disconnected: the items are as disabled as their buttons, and a shortcut sends nothing.
    EXPECT_FALSE(frame->m_menuItemInventory->IsEnabled());
    EXPECT_FALSE(frame->m_menuItemStartMeasurement->IsEnabled());
    EXPECT_FALSE(frame->m_menuItemReconnect->IsEnabled()) << "no reader was ever connected";

    SimProcess sim({"--family", "RKB"});
    sim.mapToCom(4);
    ASSERT_TRUE(frame->ConnectOn(4));
    EXPECT_TRUE(frame->m_menuItemInventory->IsEnabled());
    sim.clearLog();
    WindowDriver::Command(frame, frame->m_menuItemInventory->GetId());
    ASSERT_TRUE(frame->WaitForReader());
    EXPECT_TRUE(frame->m_textCtrlUid->GetValue().StartsWith("E0 3E 48 20 1A 2B 3C 4D"))
        << frame->m_textCtrlUid->GetValue();
}

TEST_F(MainFrameTest, RfButtonFollowsTheFieldTheLastOperationLeft) {
    SimProcess sim({"--family", "RKB", "--image", SimProcess::imagePath("full-monitor.img")});
    sim.mapToCom(4);
    ASSERT_TRUE(frame->ConnectOn(4));
    SelectPage(frame->m_panelMeasurement);
    WindowDriver::Click(frame->m_buttonRf);
    ASSERT_TRUE(frame->WaitForReader());
    EXPECT_EQ(frame->m_buttonRf->GetLabel(), "RF Off");
    EXPECT_TRUE(frame->RfOn());

    // The readout ends with the field off: the button offers to switch it on again.
    WindowDriver::Command(frame, frame->m_menuItemGetResults->GetId());
    ASSERT_TRUE(frame->WaitForReader(30000));
    EXPECT_EQ(sim.receivedCommands().back(), "F00000");
    EXPECT_EQ(frame->m_buttonRf->GetLabel(), "RF On");
    EXPECT_FALSE(frame->RfOn());

    // A switch the reader refuses leaves the button as the field is.
    ASSERT_EQ(sim.control("fault nak 10").substr(0, 2), "OK");
    WindowDriver::Click(frame->m_buttonRf);
    ASSERT_TRUE(frame->WaitForReader(30000));
    EXPECT_EQ(frame->m_buttonRf->GetLabel(), "RF On");
    EXPECT_FALSE(frame->RfOn());
}

// A continuous inventory shows each change of what it finds, and between runs the page keeps the last
// result rather than clearing and refilling it every cycle.
TEST_F(MainFrameTest, AContinuousInventoryShowsEveryChangeAndNothingBetweenItsRuns) {
    SimProcess sim({"--family", "RKB"});
    sim.mapToCom(5);
    ASSERT_TRUE(frame->ConnectOn(5));
    std::vector<wxString> shown;
    frame->m_textCtrlUid->Bind(wxEVT_TEXT, [&](wxCommandEvent& event) {
        shown.push_back(frame->m_textCtrlUid->GetValue());
        event.Skip();
    });
    const auto found = [&] { return frame->m_textCtrlUid->GetValue().StartsWith("E0 3E 48 20 1A 2B 3C 4D"); };
    const auto runsFor = [&](int runs) {
        const int ticks = MainFrameProbe::timerEvents;
        return WindowDriver::RunUntil([&] { return MainFrameProbe::timerEvents >= ticks + runs; }, 20000);
    };
    frame->m_checkBoxContinuousInventory->SetValue(true);
    WindowDriver::Click(frame->m_buttonInventory);
    ASSERT_TRUE(WindowDriver::RunUntil(found, 10000));
    const wxString uid = frame->m_textCtrlUid->GetValue();
    ASSERT_TRUE(runsFor(5));
    ASSERT_EQ(sim.control("field out").substr(0, 2), "OK");
    ASSERT_TRUE(
        WindowDriver::RunUntil([&] { return frame->m_textCtrlUid->GetValue() == "Not Found"; }, 10000));
    EXPECT_EQ(frame->m_textCtrlAfi->GetValue(), "");
    ASSERT_TRUE(runsFor(3));
    ASSERT_EQ(sim.control("field in").substr(0, 2), "OK");
    ASSERT_TRUE(WindowDriver::RunUntil(found, 10000));
    ASSERT_TRUE(runsFor(3));
    frame->m_checkBoxContinuousInventory->SetValue(false);
    ASSERT_TRUE(WindowDriver::RunUntil(
        [&] { return !frame->m_timerInventory.IsRunning() && !frame->IsReaderBusy(); }, 10000));

    const auto first = std::find(shown.begin(), shown.end(), uid);
    ASSERT_NE(first, shown.end());
    EXPECT_EQ(std::vector<wxString>(first, shown.end()), (std::vector<wxString>{uid, "Not Found", uid}));
    EXPECT_TRUE(found());
    EXPECT_FALSE(frame->m_textCtrlAfi->GetValue().empty());
}

// A folder for the test's own files, gone with it.
class ScratchFolder {
public:
    ScratchFolder() {
        char name[] = "/tmp/tempmon-ui-scratch-XXXXXX";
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
    ASSERT_EQ(::symlink(sim.ptyPath().c_str(), stable.c_str()), 0);
    ::setenv("DRAVLINK_COM4", stable.c_str(), 1);
    ASSERT_TRUE(frame->ConnectOn(4));

    ASSERT_EQ(sim.control("fault hangup").substr(0, 2), "OK");
    ::unlink(stable.c_str());
    WindowDriver::Click(frame->m_buttonInventory);
    ASSERT_TRUE(frame->WaitForReader());
    EXPECT_TRUE(frame->IsReaderLost());
    EXPECT_EQ(frame->m_statusBar->GetStatusText(0),
              "TORVEXA RKB lost on COM4 (" + stable + ") - Reconnect: Ctrl+R");
    EXPECT_EQ(frame->m_textCtrlUid->GetValue(),
              "Reader lost: Reconnect (Ctrl+R), or start again to reopen it");
    EXPECT_FALSE(frame->m_timerInventory.IsRunning());
    EXPECT_TRUE(frame->m_buttonInventory->IsEnabled()) << "the next operation opens the reader again";

    // Plugged in again (the simulator's new terminal behind the same stable name).
    ASSERT_EQ(::symlink(sim.ptyPath().c_str(), stable.c_str()), 0);
    WindowDriver::Click(frame->m_buttonInventory);
    ASSERT_TRUE(frame->WaitForReader());
    EXPECT_FALSE(frame->IsReaderLost());
    EXPECT_EQ(frame->m_statusBar->GetStatusText(0), "TORVEXA RKB on " + stable);
    EXPECT_TRUE(frame->m_textCtrlUid->GetValue().StartsWith("E0 3E 48 20 1A 2B 3C 4D"))
        << frame->m_textCtrlUid->GetValue();
}

// The reader's device gone for good (terminal closed, its by-id link removed), during a continuous
// inventory and before a single one: the page and the status bar say the reader is lost, never "Not Found".
TEST_F(MainFrameTest, AReaderGoneForGoodIsLostOnTheInventoryPageNeverNotFound) {
    ScratchFolder byId;
    const std::string stable = byId.path + "/usb-Maker_Adapter_SN1-if00-port0";
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--family", "RKB", "--link", stable});
    ::setenv("DRAVLINK_COM4", stable.c_str(), 1);
    ASSERT_TRUE(frame->ConnectOn(4));
    const std::string lostStatus = "TORVEXA RKB lost on COM4 (" + stable + ") - Reconnect: Ctrl+R";
    const wxString lostText = "Reader lost: Reconnect (Ctrl+R), or start again to reopen it";

    frame->m_checkBoxContinuousInventory->SetValue(true);
    WindowDriver::Click(frame->m_buttonInventory);
    ASSERT_TRUE(WindowDriver::RunUntil(
        [&] { return frame->m_textCtrlUid->GetValue().StartsWith("E0 3E 48 20 1A 2B 3C 4D"); }, 10000));
    sim.reset();
    ASSERT_TRUE(
        WindowDriver::RunUntil([&] { return frame->IsReaderLost() && !frame->IsReaderBusy(); }, 20000));
    EXPECT_EQ(frame->m_textCtrlUid->GetValue(), lostText);
    EXPECT_EQ(frame->m_statusBar->GetStatusText(0).ToStdString(), lostStatus);
    EXPECT_FALSE(frame->m_checkBoxContinuousInventory->GetValue());
    EXPECT_FALSE(frame->m_timerInventory.IsRunning());

    // Back under its name, found; then gone again before a single inventory.
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--family", "RKB", "--link", stable});
    WindowDriver::Click(frame->m_buttonInventory);
    ASSERT_TRUE(frame->WaitForReader());
    EXPECT_FALSE(frame->IsReaderLost());
    EXPECT_TRUE(frame->m_textCtrlUid->GetValue().StartsWith("E0 3E 48 20 1A 2B 3C 4D"))
        << frame->m_textCtrlUid->GetValue();
    sim.reset();
    WindowDriver::Click(frame->m_buttonInventory);
    ASSERT_TRUE(frame->WaitForReader());
    EXPECT_TRUE(frame->IsReaderLost());
    EXPECT_EQ(frame->m_textCtrlUid->GetValue(), lostText);
    // Opened again by its stable name, it is named by it.
    EXPECT_EQ(frame->m_statusBar->GetStatusText(0).ToStdString(),
              "TORVEXA RKB lost on " + stable + " - Reconnect: Ctrl+R");
}

TEST_F(MainFrameTest, RememberedReaderIsReconnectedAtTheNextStartWhenAskedTo) {
    ScratchFolder config;
    const std::string testConfig = std::getenv("XDG_CONFIG_HOME");
    ::setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    SimProcess sim({"--family", "RKC"});
    sim.mapToCom(6);
    {
        wxWeakRef<MainFrameProbe> first(new MainFrameProbe());
        EXPECT_FALSE(first->m_menuItemReconnectAtStart->IsChecked());
        ASSERT_TRUE(first->ConnectOn(6));
        WindowDriver::Command(first, first->m_menuItemReconnectAtStart->GetId(), true);
        first->Close();
        ASSERT_TRUE(WindowDriver::RunUntil([&] { return !first; }, kCloseTimeoutMs));
    }
    std::ifstream file(config.path + "/tempmon/tempmon.conf");
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("Last=" + sim.ptyPath()), std::string::npos) << saved;

    wxWeakRef<MainFrameProbe> second(new MainFrameProbe());
    second->Show(true);
    EXPECT_TRUE(second->m_menuItemReconnectAtStart->IsChecked());
    EXPECT_TRUE(
        WindowDriver::RunUntil([&] { return second->IsConnected() && !second->IsReaderBusy(); }, 10000));
    EXPECT_EQ(second->m_statusBar->GetStatusText(0), "TORVEXA RKC on " + sim.ptyPath());
    second->Destroy();
    WindowDriver::RunUntil([&] { return !second; }, kCloseTimeoutMs);
    ::setenv("XDG_CONFIG_HOME", testConfig.c_str(), 1);
}

TEST_F(MainFrameTest, ResizeGrowsTheResultsTextAndPlotAndKeepsOtherControlsCentredAtTheirSize) {
    wxWindow* const fixed[] = {frame->m_buttonInventory,     frame->m_textCtrlUid,
                               frame->m_buttonReaderDefault, frame->m_buttonRf,
                               frame->m_textCtrlTemperature, frame->m_textCtrlStatus,
                               frame->m_buttonGetResults};
    for (wxWindow* page : {frame->m_panelInventory, frame->m_panelMeasurement, frame->m_panelResults})
        SelectPage(page);
    std::vector<wxSize> sizesBefore;
    for (wxWindow* control : fixed)
        sizesBefore.push_back(control->GetSize());
    const wxSize resultsBefore = frame->m_textCtrlResults->GetSize();
    const wxSize plotBefore = frame->m_plotSamples->GetSize();
    SelectPage(frame->m_panelInventory);
    const int buttonXBefore = frame->m_buttonInventory->GetPosition().x;

    const wxSize growth(200, 120);
    frame->SetSize(frame->GetSize() + growth);
    WindowDriver::RunFor(100);

    EXPECT_NEAR(frame->m_buttonInventory->GetPosition().x, buttonXBefore + growth.x / 2, 2);
    for (wxWindow* page : {frame->m_panelMeasurement, frame->m_panelResults})
        SelectPage(page);
    for (size_t i = 0; i < std::size(fixed); ++i)
        EXPECT_EQ(fixed[i]->GetSize(), sizesBefore[i]) << "control " << i << " " << fixed[i]->GetLabel();
    // The report and the samples plot above it share the new height and take all the new width.
    const wxSize resultsGrowth = frame->m_textCtrlResults->GetSize() - resultsBefore;
    const wxSize plotGrowth = frame->m_plotSamples->GetSize() - plotBefore;
    EXPECT_EQ(resultsGrowth.x, growth.x);
    EXPECT_EQ(plotGrowth.x, growth.x);
    EXPECT_EQ(resultsGrowth.y + plotGrowth.y, growth.y);
    EXPECT_NEAR(resultsGrowth.y, growth.y / 2, 1);
}

TEST_F(MainFrameTest, EveryPageCanBePhotographed) {
    const std::pair<wxWindow*, const char*> pages[] = {{frame->m_panelInventory, "page-tag-inventory.png"},
                                                       {frame->m_panelMeasurement, "page-measurement.png"},
                                                       {frame->m_panelResults, "page-results.png"}};
    for (const auto& [page, name] : pages) {
        SelectPage(page);
        EXPECT_TRUE(WindowDriver::SaveScreenshot(frame, GuiTest::ScreenshotPath(name))) << name;
    }
}

} // namespace
