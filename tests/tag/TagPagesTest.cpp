// The three tag pages driven as a user would, against readersim on a pseudo-terminal: the controls the
// operations fill, the timers the window keeps, and the buttons it disables while the reader is busy. What
// the operations send on each failure is tested without a window (TagOperationsTest, ReadoutTest).

#include "CTimePlot.h"
#include "ConsoleTap.h"
#include "FrameDriver.h"
#include "GuiTestSupport.h"
#include "InventoryPage.h"
#include "MeasurementPage.h"
#include "PageLayout.h"
#include "Pictures.h"
#include "ReaderCommands.h"
#include "ResultsPage.h"
#include "SimProcess.h"
#include "UtcZone.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <memory>

namespace {

using WindowDriver::RunFor;
using WindowDriver::RunUntil;

constexpr int kPort = 5;
constexpr int kStepTimeoutMs = 5000;
// Leaves the 5 s of an ordinary step on top of the 3 s load time that a measurement runs with
// unless a test sets another.
constexpr int kMeasurementTimeoutMs = 8000;

const std::string kRfOn = "F00001";
const std::string kRfOff = "F00000";
const std::string kInventory = "4C16n";
const std::string kReadUid = "4C12000Fn";
const std::string kReadMonreg = "4C12100Bn";

// Gives a control's text as UTF-8 without carriage returns, so that the expected texts can be
// written with plain "\n" whatever line ends the control keeps.
std::string Plain(const wxString& text) {
    std::string out = text.utf8_string();
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    return out;
}

// Each test gets a new main window and, if it calls Connect(), its own simulator process. The
// tests act on the window's controls and check two sides: what the pages show and what the
// simulator logged as received.
class TagPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reports are compared with fixed dates and times, so the time zone is pinned before
        // the window exists.
        PinTimeZoneToUtc();
        GuiTest::UnplugAllPorts();
        frame = FrameDriver::NewMainFrame();
        frame->Show(true);
        RunFor(50);
    }
    void TearDown() override {
        // Destroy() on a top-level window only schedules its deletion; the event loop carries it
        // out. The weak reference turns null at that moment, which is what the wait looks for. The
        // window has to be gone before the simulator and the console tap, which are destroyed with
        // the fixture.
        if (frame)
            frame->Destroy();
        RunUntil([this] { return !frame; }, kStepTimeoutMs);
    }

    void Connect(std::vector<std::string> simArgs = {}) {
        // The family goes in front of the caller's arguments: Connect({"--temp", "22.5"}) starts
        // the simulator with --family RKB --temp 22.5.
        simArgs.insert(simArgs.begin(), {"--family", "RKB"});
        sim = std::make_unique<SimProcess>(simArgs);
        sim->mapToCom(kPort);
        // A failed ASSERT leaves Connect() only, and the calling test goes on. The console tap is
        // then not attached and the log not cleared.
        ASSERT_TRUE(FrameDriver::ConnectOn(*frame, kPort));
        console.sim = sim.get();
        FrameDriver::TapConsole(*frame, &console);
        // Drops what connecting sent, so that Sent() begins with the first command a page causes.
        sim->clearLog();
    }

    // Reads the simulator's log, so Connect() must have run: without it there is no simulator
    // behind the pointer.
    std::vector<std::string> Sent() const { return sim->receivedCommands(); }
    size_t CountSent(const std::string& command) const {
        const auto sent = Sent();
        return static_cast<size_t>(std::count(sent.begin(), sent.end(), command));
    }
    bool IconIs(const char* name) const {
        const wxBitmap shown = frame->Inventory().Picture()->GetBitmap();
        // The expected picture is made at the size of the one shown, so the comparison does not
        // depend on the display's scale.
        return GuiTest::SamePicture(shown, PictureBundle(name, kToolPictureSize).GetBitmap(shown.GetSize()));
    }
    // A click, and the event loop until the reader has done what it started.
    void Press(wxButton* button, int timeoutMs = kStepTimeoutMs) {
        // Suits only a click whose work comes to an end by itself. A continuous inventory or a
        // measurement series keeps the reader busy, so those tests click directly and wait for a
        // sign of progress instead.
        WindowDriver::Click(button);
        ASSERT_TRUE(FrameDriver::WaitForReader(*frame, timeoutMs)) << button->GetLabel();
    }
    void SwitchRfOn() {
        Press(frame->Measurement().RfButton());
        // Checked here because a click on a disabled Start button does nothing, and a test would
        // only notice when a later wait timed out.
        ASSERT_TRUE(frame->Measurement().StartButton()->IsEnabled());
    }
    // A click on the box, with the event a click sends.
    void Tick(bool ticked) {
        wxCheckBox* box = frame->Measurement().ContinuousBox();
        // SetValue() changes the box without sending an event, so the page's handler would not
        // run. The tests that call SetValue() directly rely on the box being read later; those
        // that need the page to react at once use Tick().
        box->SetValue(ticked);
        wxCommandEvent clicked(wxEVT_CHECKBOX, box->GetId());
        clicked.SetInt(ticked);
        clicked.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(clicked);
    }
    // The note under the measurement page's buttons, found by its name.
    std::string SeriesNote() const {
        auto* note = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("seriesNote", frame));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // A missing note then reads as empty text instead of ending in a null access.
        EXPECT_NE(note, nullptr);
        std::string text = note ? Plain(note->GetLabel()) : std::string();
        std::replace(text.begin(), text.end(), '\n', ' '); // wrapped to the page
        return text;
    }
    std::string Temperature() const { return Plain(frame->Measurement().TemperatureField()->GetValue()); }
    std::string Status() const { return Plain(frame->Measurement().StatusField()->GetValue()); }
    std::string Results() const { return Plain(frame->Results().ReportField()->GetValue()); }

    wxWeakRef<CMainFrame> frame;
    std::unique_ptr<SimProcess> sim;
    ConsoleTap console;
};

TEST_F(TagPagesTest, WithoutReaderEveryPageSaysSoAndSendsNothing) {
    Press(frame->Results().GetResultsButton());
    EXPECT_EQ(Results(), "No Reader connected");
    EXPECT_EQ(frame->Results().Gauge()->GetValue(), 0);
    EXPECT_EQ(frame->Results().Gauge()->GetRange(), 8);
    Press(frame->Measurement().ConfigureTagButton());
    EXPECT_EQ(Status(), "No Reader connected");
    // The same message is expected again. Without clearing the field, the text from "Configure
    // Tag" would pass for that of the RF button.
    frame->Measurement().StatusField()->Clear();
    Press(frame->Measurement().RfButton());
    EXPECT_EQ(Status(), "No Reader connected");
    EXPECT_FALSE(frame->Measurement().RfOn());
    // The Start button stays disabled without a reader; a start timer the measurement cycle did not arm
    // starts nothing.
    frame->Measurement().StatusField()->Clear();
    EXPECT_FALSE(frame->Measurement().StartButton()->IsEnabled());
    // Made before the timer starts, so that its tick cannot be missed. Waiting for the tick proves
    // that the timer did fire; only then does an empty status show that the tick started nothing.
    const FrameDriver::TimerTicks ticks(*frame);
    frame->Measurement().StartTimer().StartOnce(1);
    ASSERT_TRUE(RunUntil([&] { return ticks.Count() == 1; }, kStepTimeoutMs));
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(frame->Measurement().StopTimer().IsRunning());
    EXPECT_FALSE(frame->IsReaderBusy());
}

TEST_F(TagPagesTest, InventoryOnceShowsAfiDsfidAndUid) {
    Connect();
    Press(frame->Inventory().InventoryButton());
    EXPECT_EQ(frame->Inventory().Gauge()->GetValue(), 2);
    EXPECT_EQ(Plain(frame->Inventory().UidField()->GetValue()), "E0 3E 48 20 1A 2B 3C 4D ");
    EXPECT_EQ(Plain(frame->Inventory().AfiField()->GetValue()), "01");
    EXPECT_EQ(Plain(frame->Inventory().DsfidField()->GetValue()), "00");
    EXPECT_TRUE(IconIs("ICO_INVENTORY_FOUND"));
    // The button switches the field on first and then sends a single inventory, as the tag answers
    // at once.
    EXPECT_EQ(Sent(), (std::vector<std::string>{kRfOn, kInventory}));

    // Opening the page again starts empty with the search icon.
    frame->Notebook()->SetSelection(1);
    frame->Notebook()->SetSelection(0);
    RunFor(50);
    EXPECT_EQ(frame->Inventory().UidField()->GetValue(), "");
    EXPECT_TRUE(IconIs("ICO_INVENTORY_SEARCH"));

    // Not found: the text and the failure picture.
    ASSERT_EQ(sim->control("fault notag 10").substr(0, 2), "OK");
    Press(frame->Inventory().InventoryButton());
    EXPECT_EQ(Plain(frame->Inventory().UidField()->GetValue()), "Not Found");
    EXPECT_EQ(frame->Inventory().AfiField()->GetValue(), "");
    EXPECT_TRUE(IconIs("ICO_INVENTORY_FAIL"));
}

TEST_F(TagPagesTest, ContinuousInventoryRepeatsUntilTheBoxIsClearedWithOtherOperationsDisabled) {
    Connect();
    frame->Inventory().ContinuousBox()->SetValue(true);
    // Not Press(), which waits for the reader to become free: that does not happen while the box
    // is ticked.
    WindowDriver::Click(frame->Inventory().InventoryButton());
    // Three inventories mean at least two repeats after the one the click started.
    ASSERT_TRUE(RunUntil([this] { return CountSent(kInventory) >= 3; }, kStepTimeoutMs));
    EXPECT_EQ(frame->Inventory().Timer().GetInterval(), 100);
    for (wxButton* button : {frame->Inventory().InventoryButton(), frame->Inventory().ReaderDefaultButton(),
                             frame->Measurement().ConfigureTagButton(), frame->Results().GetResultsButton()})
        EXPECT_FALSE(button->IsEnabled()) << button->GetLabel();
    EXPECT_TRUE(frame->Measurement().RfButton()->IsEnabled()) << "RF On ends a continuous inventory";

    // No event is sent here, so the run can end only because the box itself is looked at before
    // the next repeat.
    frame->Inventory().ContinuousBox()->SetValue(false);
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame));
    const size_t runs = CountSent(kInventory);
    // Three periods of the 100 ms timer: long enough for a repeat still pending to show up in the
    // count.
    RunFor(300);
    EXPECT_EQ(CountSent(kInventory), runs);
    EXPECT_EQ(CountSent(kRfOn), 1u) << "only the button switches the field on";
    EXPECT_TRUE(frame->Results().GetResultsButton()->IsEnabled());
    EXPECT_TRUE(frame->Inventory().InventoryButton()->IsEnabled());
}

TEST_F(TagPagesTest, ReaderDefaultShowsItsSteps) {
    Connect();
    Press(frame->Inventory().ReaderDefaultButton());
    EXPECT_EQ(Plain(frame->Inventory().UidField()->GetValue()), "Reader set to default status");
    EXPECT_EQ(frame->Inventory().Gauge()->GetValue(), 2);
    // Only the first command is compared; what the reader is sent after its reset is left open.
    EXPECT_EQ(Sent().front(), cmd::kResetReader);
}

TEST_F(TagPagesTest, ConfigureTagClearsTheStartButtonAndTheContinuousBox) {
    Connect({"--image", SimProcess::imagePath("fresh-tag.img")});
    // The field has to be on and the box ticked beforehand. Otherwise Start would be disabled and
    // the box clear from the outset, and the checks below would prove nothing.
    SwitchRfOn();
    frame->Measurement().ContinuousBox()->SetValue(true);
    Press(frame->Measurement().ConfigureTagButton());
    EXPECT_EQ(Status(), "Tag Configured for batteryless measurement!");
    EXPECT_FALSE(frame->Measurement().StartButton()->IsEnabled());
    EXPECT_FALSE(frame->Measurement().ContinuousBox()->GetValue());
}

// Whenever the field button offers "RF Off" a measurement can start; "Configure Tag" leaves the field off,
// so the button offers "RF On" and Start waits for it.
TEST_F(TagPagesTest, TheFieldButtonAndStartAgreeAfterInventoryAndConfigureTag) {
    Connect({"--image", SimProcess::imagePath("fresh-tag.img")});
    // The inventory switches the field on by itself, so the measurement page has to follow
    // although its own button was not clicked.
    Press(frame->Inventory().InventoryButton());
    EXPECT_EQ(frame->Measurement().RfButton()->GetLabel(), "RF Off");
    EXPECT_TRUE(frame->Measurement().StartButton()->IsEnabled()) << "one click from a measurement";
    EXPECT_TRUE(FrameDriver::MenuItem(*frame, "Tag", "Start Measurement")->IsEnabled());

    Press(frame->Measurement().ConfigureTagButton());
    EXPECT_EQ(Status(), "Tag Configured for batteryless measurement!");
    // TagConfiguration::Run() ends with the limit write and leaves the field on. The field-off
    // command comes after it, and the button's label must follow that too.
    EXPECT_EQ(Sent().back(), kRfOff);
    EXPECT_FALSE(frame->Measurement().RfOn());
    EXPECT_EQ(frame->Measurement().RfButton()->GetLabel(), "RF On");
    EXPECT_FALSE(frame->Measurement().StartButton()->IsEnabled());
    SwitchRfOn();
}

// The note under the buttons says what the box will do, what a running series does and how to stop it,
// how it ended, and why the box was cleared.
TEST_F(TagPagesTest, TheSeriesSaysWhatItDoesHowItEndedAndWhyTheBoxWasCleared) {
    Connect({"--temp", "22.5"});
    SwitchRfOn();
    EXPECT_EQ(SeriesNote(), "");
    // Both fields are filled before the box is ticked, since the note is checked right after the
    // tick. An interval of 2 s with a load time of 3 s brings out the note's warning.
    frame->Measurement().IntervalField()->SetValue("2");
    frame->Measurement().LoadTimeField()->SetValue("3");
    Tick(true);
    EXPECT_EQ(SeriesNote(),
              "Continuous: \"Start Measurement\" starts a measurement every 2 s until the box is "
              "cleared. 2 s is shorter than the load time (3 s): each measurement starts when the "
              "previous one is read out, every load time plus readout.");
    // Now shorter than the interval of 2 s, so the first measurement ends before the second is due
    // and there is time to clear the box in between.
    frame->Measurement().LoadTimeField()->SetValue("1");
    WindowDriver::Click(frame->Measurement().StartButton());
    ASSERT_TRUE(RunUntil([this] { return Status() == "Measuring..."; }, kStepTimeoutMs));
    // rfind() with position 0 tests how the text begins. The seconds that follow count down, so
    // only the fixed parts before and after them are compared.
    EXPECT_EQ(SeriesNote().rfind("Series: measurement 1 runs, next in ", 0), 0u) << SeriesNote();
    EXPECT_NE(SeriesNote().find("Clear \"Continuous\" to stop."), std::string::npos) << SeriesNote();

    // Cleared while measurement 1 runs: that one is still read out, but the start already pending
    // must be dropped. The single start command counted below confirms it.
    Tick(false);
    EXPECT_EQ(SeriesNote(), "Series: measurement 1 runs. The series ends after this measurement.");
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame, kMeasurementTimeoutMs));
    // With one measurement the least, greatest and mean value are the same, the 22.5 degrees given
    // to the simulator.
    EXPECT_EQ(SeriesNote(),
              "Series ended: 1 measurement; min 22.50 \u00B0C, max 22.50 \u00B0C, mean 22.50 \u00B0C.");
    EXPECT_EQ(CountSent("6C1E00A03E04"), 1u);

    Tick(true);
    // The field is still on from the series, so this click switches it off. A series cannot go on
    // without the field, which is why the box is cleared and the note gives the reason.
    Press(frame->Measurement().RfButton());
    EXPECT_FALSE(frame->Measurement().ContinuousBox()->GetValue());
    EXPECT_EQ(SeriesNote(),
              "\"Continuous\" was cleared: the field is off. Switch it on and tick the box again "
              "for a series.");
}

TEST_F(TagPagesTest, RfButtonTogglesTheFieldAndTheStartButton) {
    Connect();
    // Ticked first, to show that switching the field on ends a continuous inventory: the box is
    // found clear below.
    frame->Inventory().ContinuousBox()->SetValue(true);
    SwitchRfOn();
    EXPECT_TRUE(frame->Measurement().RfOn());
    EXPECT_EQ(frame->Measurement().RfButton()->GetLabel(), "RF Off");
    EXPECT_EQ(Status(), "Antenna Power On...");
    EXPECT_FALSE(frame->Inventory().ContinuousBox()->GetValue());

    frame->Measurement().ContinuousBox()->SetValue(true);
    // Armed by hand with a minute, far longer than the test takes, so that it is still pending
    // when checked and cannot start a measurement. It is stopped afterwards for the same reason.
    frame->Measurement().StartTimer().StartOnce(60000);
    Press(frame->Measurement().RfButton());
    EXPECT_TRUE(frame->Measurement().StartTimer().IsRunning())
        << "switching the field off leaves timers pending";
    frame->Measurement().StartTimer().Stop();
    EXPECT_FALSE(frame->Measurement().RfOn());
    EXPECT_EQ(frame->Measurement().RfButton()->GetLabel(), "RF On");
    EXPECT_EQ(Status(), "Antenna Power Off...");
    EXPECT_FALSE(frame->Measurement().StartButton()->IsEnabled());
    EXPECT_FALSE(frame->Measurement().ContinuousBox()->GetValue());
    // One command per click: clearing the boxes and stopping the timer sent nothing to the reader.
    EXPECT_EQ(Sent(), (std::vector<std::string>{kRfOn, kRfOff}));
}

// From the start command to its readout the measurement holds the reader: nothing else may send the field-off
// command in between, and the pages say why their buttons wait.
TEST_F(TagPagesTest, MeasurementHoldsTheReaderUntilItsTemperatureIsShown) {
    Connect({"--temp", "23.5", "--min-load-ms", "1000"});
    SwitchRfOn();
    EXPECT_FALSE(frame->Results().HeldNote()->IsShown());
    // Removes the field-on command of the RF button, so that the positions compared at the end
    // count from the click on Start.
    sim->clearLog();
    WindowDriver::Click(frame->Measurement().StartButton());
    // This status appears once the start commands are through and the load time runs, so the
    // checks that follow fall in the middle of the measurement.
    ASSERT_TRUE(RunUntil([this] { return Status() == "Measuring..."; }, kStepTimeoutMs));
    // The load time in milliseconds, 3 s when the field is left alone. It lies above the 1000 ms
    // given to the simulator as the least load time.
    EXPECT_EQ(frame->Measurement().StopTimer().GetInterval(), 3000);
    for (wxButton* button : {frame->Measurement().StartButton(), frame->Measurement().RfButton(),
                             frame->Measurement().ConfigureTagButton(), frame->Inventory().InventoryButton(),
                             frame->Results().GetResultsButton()})
        EXPECT_FALSE(button->IsEnabled()) << button->GetLabel();
    // The Tag menu's items wait as their buttons do.
    for (const char* item : {"Inventory", "Start Measurement", "Get Monitor Results", "Tag Setup..."})
        EXPECT_FALSE(FrameDriver::MenuItem(*frame, "Tag", item)->IsEnabled()) << item;
    EXPECT_TRUE(frame->Results().HeldNote()->IsShown());
    EXPECT_TRUE(frame->Inventory().HeldNote()->IsShown());
    EXPECT_EQ(frame->Results().HeldNote()->GetLabel(), kReaderHeldText);
    WindowDriver::Click(
        frame->Results().GetResultsButton()); // a click on the disabled button changes nothing

    ASSERT_TRUE(FrameDriver::WaitForReader(*frame, kMeasurementTimeoutMs));
    // The operation passes the degree sign as the single byte B0. The field holds the character
    // itself, which Plain() returns as UTF-8.
    EXPECT_EQ(Temperature(), "23.50 \u00B0C");
    EXPECT_EQ(Status(), "");
    EXPECT_TRUE(frame->Measurement().StartButton()->IsEnabled());
    EXPECT_TRUE(frame->Results().GetResultsButton()->IsEnabled());
    for (const char* item : {"Inventory", "Start Measurement", "Get Monitor Results", "Tag Setup..."})
        EXPECT_TRUE(FrameDriver::MenuItem(*frame, "Tag", item)->IsEnabled()) << item;
    EXPECT_FALSE(frame->Results().HeldNote()->IsShown());
    const auto sent = Sent();
    // One field-on command from the page, then the five that MeasurementOperation sends around its
    // start: on, off, start, on, on.
    const std::vector<std::string> start{kRfOn, kRfOn, kRfOff, "6C1E00A03E04", kRfOn, kRfOn};
    // Six start commands, the three compared at positions 6 to 8 and at least one read of the
    // logged data. The ASSERT also keeps the iterators below inside the list.
    ASSERT_GE(sent.size(), start.size() + 4);
    EXPECT_TRUE(std::equal(start.begin(), start.end(), sent.begin()));
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 6, sent.begin() + 9),
              (std::vector<std::string>{kReadMonreg, "6C1E00A03E08", kReadUid}));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kRfOff), 1)
        << "only the start's gap switched the field off";
}

TEST_F(TagPagesTest, ContinuousMeasurementRearmsTheStartTimer) {
    Connect();
    SwitchRfOn();
    // Ticked without its event: the click on Start has to read the box itself.
    frame->Measurement().ContinuousBox()->SetValue(true);
    frame->Measurement().IntervalField()->SetValue("2");
    frame->Measurement().LoadTimeField()->SetValue("1");
    WindowDriver::Click(frame->Measurement().StartButton());
    ASSERT_TRUE(RunUntil([this] { return Status() == "Measuring..."; }, kStepTimeoutMs));
    // The next start is armed when this measurement starts, not when it is read out, so the 2 s
    // run from start to start and include the load time of 1 s.
    EXPECT_TRUE(frame->Measurement().StartTimer().IsRunning());
    EXPECT_EQ(frame->Measurement().StartTimer().GetInterval(), 2000);
    EXPECT_EQ(frame->Measurement().StopTimer().GetInterval(), 1000);
    EXPECT_FALSE(frame->Measurement().StartButton()->IsEnabled());

    // The next start comes one period after this one, then clearing the box ends the series after the
    // measurement that runs: the start pending is dropped.
    ASSERT_TRUE(RunUntil([this] { return CountSent("6C1E00A03E04") == 2; }, kMeasurementTimeoutMs));
    // The log shows the start command before the page has finished starting. Waiting for the
    // status makes sure that the box is cleared during the second measurement.
    ASSERT_TRUE(RunUntil([this] { return Status() == "Measuring..."; }, kStepTimeoutMs));
    // With the event, because the page has to drop the start already pending, not just find the
    // box clear later.
    Tick(false);
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame, kMeasurementTimeoutMs));
    EXPECT_FALSE(frame->Measurement().StartTimer().IsRunning());
    // As many stops as starts: the last measurement was read out too, and no third one began.
    EXPECT_EQ(CountSent("6C1E00A03E04"), 2u);
    EXPECT_EQ(CountSent("6C1E00A03E08"), 2u);
    EXPECT_TRUE(frame->Measurement().StartButton()->IsEnabled());
}

// A tag image and pieces of text that its report must contain. Each piece is looked for on its
// own, so their order is not checked.
struct ReportCase {
    const char* image;
    std::vector<std::string> lines;
};

TEST_F(TagPagesTest, MonitorResultsReportOfScenarioTags) {
    // The times follow from the images. In continuous.img records 001 and 002 are ten minutes
    // apart, 08:05 and 08:15, so record 024 comes 23 * 10 = 230 minutes after the first, at 11:55.
    // Pieces that end in an empty line also fix which row is the last of its table.
    const ReportCase cases[] = {
        {"continuous.img",
         {"           Monitor Mode:\tTemperatur (Continuous)\n",
          "                  Startup Date:\t02.03.2026 08:00\n",
          "Nbr             Date\t   Temp [\u00B0C]\n001 02.03.2026 08:05\t\t22.00\n002 02.03.2026 "
          "08:15\t\t22.50\n",
          "024 02.03.2026 11:55\t\t25.50\n\n"}},
        {"outband.img",
         {"Temperatur (Outband)\n", "001 02.03.2026 08:20\t\t31.00\n002 02.03.2026 08:30\t\t32.50\n",
          "005 02.03.2026 14:40\t\t 6.00\n", "008 04.03.2026 01:40\t\t33.50\n\n"}},
        {"interrupt.img",
         {"Nbr             Date\t  Temp [\u00B0C]\n001 02.03.2026 08:03\t\t21.00\n",
          "\nNbr             Date\t  X-Sens [pF]\n017 02.03.2026 08:40\t\t1.536\n018 02.03.2026 "
          "09:55\t\t1.792\n"}},
        {"logging-running.img",
         {"Mon Status:\tLogging Started\n", "Activity Status:\tLogging is Active\n",
          "001 02.03.2026 08:05\t\t22.00\n"}},
        {"xy-sensors.img",
         {"Temperatur (Continuous), X-Sensor (Differential), Y-Sensor (Single Ended)\n",
          "001 02.03.2026 08:00\t\t20.00\t\t0.256\t\t1.152\n",
          "008 02.03.2026 09:45\t\t23.50\t\t0.480\t\t0.928\n"}},
    };
    Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        ASSERT_EQ(sim->control(std::string("load ") + SimProcess::imagePath(c.image)).substr(0, 2), "OK");
        // The images share one connection, so the log is emptied for each: the first and last
        // commands compared below must belong to this readout.
        sim->clearLog();
        Press(frame->Results().GetResultsButton());
        EXPECT_EQ(frame->Results().Gauge()->GetValue(), 8);
        const std::string report = Results();
        EXPECT_EQ(report.rfind("       KTR4820 Batteryless Temperature Measurement 1.0\n\n", 0), 0u);
        for (const std::string& line : c.lines) {
            EXPECT_NE(report.find(line), std::string::npos) << line << "\nin\n" << report;
        }
        const auto sent = Sent();
        // Four commands compared from the front and the field-off command at the end; with fewer,
        // the iterators below would leave the list.
        ASSERT_GE(sent.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4),
                  (std::vector<std::string>{kRfOn, kReadUid, kReadMonreg, "4C12FC03n"}));
        EXPECT_EQ(sent.back(), kRfOff);
        // The page's plot and files follow the report.
        EXPECT_FALSE(frame->Results().SamplesPlotView()->GetSeries().empty());
        EXPECT_TRUE(frame->Results().SaveReportButton()->IsEnabled());
    }
    // The last image is still shown. Its row 008 ends in 0.928, so the report must end in "8" and
    // one line end, with no empty line after it.
    const std::string xy = Results();
    EXPECT_EQ(xy.substr(xy.size() - 2), "8\n") << "table F ends the report with its last row";

    // A failed read shows its error where the report would be.
    console.FaultOn("Tag Read Adr 1C\n", "fault notag 10");
    Press(frame->Results().GetResultsButton());
    EXPECT_EQ(Results(), "Reading MONDAT Bank - Error");
    // The gauge stays where the failing bank left it, half way along its range of 8.
    EXPECT_EQ(frame->Results().Gauge()->GetValue(), 4);
    // The plot and the save button still belonged to the previous report. Both must be reset, or
    // old samples would stand beside the error and could be saved.
    EXPECT_TRUE(frame->Results().SamplesPlotView()->GetSeries().empty());
    EXPECT_FALSE(frame->Results().SaveReportButton()->IsEnabled());
}

} // namespace
