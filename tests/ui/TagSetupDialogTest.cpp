// The "Tag Setup..." dialog on a hidden window against readersim: it reads through the reader thread,
// marks what the fields change, writes only those blocks with a read-back, and names the block that fails.
#include "CTagSetupDialog.h"
#include "CTimePlot.h"
#include "FrameDriver.h"
#include "GuiTestSupport.h"
#include "MeasurementPage.h"
#include "ResultsPage.h"
#include "SimProcess.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int kPort = 5;
// An upper limit and not a delay: RunUntil returns as soon as its condition holds.
constexpr int kWaitMs = 20000;

class TagSetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog and the report show local time, so the zone is fixed before the window
        // exists; otherwise the expected dates would shift with the machine's setting.
        setenv("TZ", "UTC", 1);
        tzset();
        GuiTest::UnplugAllPorts();
        // With its clock rate at 0 the tag's time moves through the "advance" command, so the
        // number of samples does not depend on how long a test takes.
        sim = std::make_unique<SimProcess>(std::vector<std::string>{"--family", "RKB", "--clock-rate", "0"});
        sim->mapToCom(kPort);
        frame = FrameDriver::NewMainFrame();
        ASSERT_TRUE(FrameDriver::ConnectOn(*frame, kPort));
        // Drops the commands of the connection, so that WritesSent counts what the dialog sends.
        sim->clearLog();
    }
    void TearDown() override {
        // The dialog goes first, while the window and the reader it works with still exist.
        dialog.reset();
        if (frame)
            frame->Destroy();
        WindowDriver::RunUntil([this] { return !frame; }, kWaitMs);
    }
    // ReadTag returns before the tag has been read. The fields hold the tag's values only after
    // the wait, so a test must not look at them earlier.
    void Open() {
        dialog = frame->Measurement().NewTagSetupDialog();
        dialog->Show();
        dialog->ReadTag();
        EXPECT_TRUE(dialog->IsBusy()) << "the reader thread reads; the window goes on";
        ASSERT_TRUE(WindowDriver::RunUntil([this] { return !dialog->IsBusy(); }, kWaitMs));
    }
    // The cast yields null both for an unknown name and for a control of another type, and either
    // is recorded as a failure under that name.
    template <typename T> T* Field(const char* name) {
        auto* found = dynamic_cast<T*>(dialog->FindWindow(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // SetValue on a spin control sends no event, so the one a user's click would cause is sent by
    // hand; without it the dialog would not learn of the change. Check does the same for a check
    // box, whereas a text field's SetValue sends its own event.
    void SetSpin(const char* name, int value) {
        wxSpinCtrl* spin = Field<wxSpinCtrl>(name);
        spin->SetValue(value);
        wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
        event.SetEventObject(spin);
        spin->ProcessWindowEvent(event);
    }
    void Check(const char* name, bool on) {
        wxCheckBox* box = Field<wxCheckBox>(name);
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        // IsChecked on the event reads this number, so a handler sees the same state as the box.
        event.SetInt(on);
        box->ProcessWindowEvent(event);
    }
    wxString Text(const char* name) { return Field<wxTextCtrl>(name)->GetValue(); }
    // Also returns at once when the dialog refuses the values and never becomes busy.
    void Write() {
        WindowDriver::Click(Field<wxButton>("write"));
        ASSERT_TRUE(WindowDriver::RunUntil([this] { return !dialog->IsBusy(); }, kWaitMs));
    }
    // The label must be given with its & for the shortcut key, as it was set. A label that is not
    // found counts as not bold.
    bool LabelBold(const char* label) {
        auto* shown = dynamic_cast<wxStaticText*>(dialog->FindWindowByLabel(label));
        return shown != nullptr && shown->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
    }
    size_t WritesSent() const {
        const auto sent = sim->receivedCommands();
        // Counts the commands that begin with 5C10, the block writes; rfind at position 0 tests
        // for that beginning.
        return static_cast<size_t>(std::count_if(
            sent.begin(), sent.end(), [](const std::string& c) { return c.rfind("5C10", 0) == 0; }));
    }

    std::unique_ptr<SimProcess> sim;
    wxWeakRef<CMainFrame> frame;
    std::unique_ptr<CTagSetupDialog> dialog;
};

TEST_F(TagSetupDialogTest, ShowsTheTagsSetupMarksWhatChangesAndWritesJustThoseBlocksWithReadBack) {
    EXPECT_TRUE(frame->Measurement().TagSetupButton()->IsEnabled());
    EXPECT_TRUE(FrameDriver::MenuItem(*frame, "Tag", "Tag Setup...")->IsEnabled());
    Open();
    EXPECT_EQ(Text("status"), "Read from the tag.");
    EXPECT_EQ(Text("start date"), "1970-01-01 00:00");
    // The raw value 0 of a limit never set: 0 / 2 - 40 = -40.
    EXPECT_EQ(Text("high temperature limit"), "-40.00");
    EXPECT_EQ(Field<wxSpinCtrl>("interval in minutes")->GetValue(), 0);
    EXPECT_TRUE(Field<wxCheckBox>("log temperature")->GetValue());
    EXPECT_EQ(Text("changes"), "No changes");
    EXPECT_FALSE(Field<wxButton>("write")->IsEnabled());
    EXPECT_EQ(WritesSent(), 0u);

    Field<wxTextCtrl>("start date")->SetValue("2026-03-02 08:00");
    Field<wxTextCtrl>("high temperature limit")->SetValue("30.2"); // kept as 30.00, the nearest step
    SetSpin("interval in minutes", 10);
    Check("start logging", true);
    EXPECT_EQ(Text("changes"), "Will change: start date, start logging, interval, high limit");
    EXPECT_TRUE(LabelBold("&Interval [min]:"));
    EXPECT_FALSE(LabelBold("&Delay [min]:"));
    EXPECT_TRUE(Field<wxButton>("write")->IsEnabled());

    Write();
    // Block 18 holds the limits, 21 the interval and 255 the start date. Block 16, which starts
    // the logging, comes last in spite of its lower number, so the tag starts with its settings in
    // place.
    EXPECT_EQ(Text("status"), "Written and read back: blocks 18, 21, 255, 16.");
    EXPECT_EQ(sim->control("block 21"), "OK 0000000A");
    // The high limit is the top byte: 30.2 is (30.2 + 40) * 2 = 140.4, kept as 140 or 8C, which is
    // 30.00. The next byte stays 00 for the low limit of -40.
    EXPECT_EQ(sim->control("block 18"), "OK 8C000000");
    EXPECT_EQ(Text("high temperature limit"), "30.00") << "as read back";
    EXPECT_EQ(Text("changes"), "No changes");
    EXPECT_FALSE(LabelBold("&Interval [min]:"));

    // Ten hours on the tag's clock: the plot shows the 60 samples at the times the report dates them.
    dialog.reset();
    // 600 minutes at an interval of 10 give 60 samples, and with four samples to a block the
    // counter stands at 15.
    EXPECT_EQ(sim->control("advance 600"), "OK advance 600 logging yes monCounter 15");
    WindowDriver::Command(frame, FrameDriver::MenuItem(*frame, "Tag", "Get Monitor Results")->GetId());
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame, kWaitMs));
    const std::vector<CTimePlot::Series>& plotted = frame->Results().SamplesPlotView()->GetSeries();
    ASSERT_FALSE(plotted.empty());
    ASSERT_EQ(plotted[0].points.size(), 60u);
    const double start = 1772438400.0; // 2026-03-02 08:00 UTC
    for (size_t k = 0; k < 60; ++k) {
        // Ten minutes are 600 s, so the last sample, k = 59, lies 35400 s or 9 h 50 min after
        // 08:00, the 17:50 looked for below. Whole seconds of this size are exact in a double, so
        // equality is a fair test.
        EXPECT_EQ(plotted[0].points[k].x, start + 600.0 * static_cast<double>(k)) << k;
    }
    EXPECT_NE(frame->Results().ReportField()->GetValue().Find("001 02.03.2026 08:00"), wxNOT_FOUND);
    EXPECT_NE(frame->Results().ReportField()->GetValue().Find("060 02.03.2026 17:50"), wxNOT_FOUND);
}

// Goes through three failures at different stages: a number out of range, refused on the click;
// text that is no number, which disables the button; and a block that does not take its value,
// found by the read-back.
TEST_F(TagSetupDialogTest, RefusedValuesWriteNothingAndAFailedReadBackNamesItsBlock) {
    Open();
    Field<wxTextCtrl>("high temperature limit")->SetValue("200");
    Write();
    // The range follows from one byte in half degrees: 0 is -40.00 and 255 is 255 / 2 - 40 =
    // 87.50, while 200 would need 480.
    EXPECT_EQ(Text("status"),
              wxString::FromUTF8("Not written: high temperature limit 200.00 \xC2\xB0"
                                 "C is outside what this tag can hold: -40.00 to 87.50 \xC2\xB0"
                                 "C"));
    EXPECT_EQ(WritesSent(), 0u);

    Field<wxTextCtrl>("high temperature limit")->SetValue("-40.00");
    Field<wxTextCtrl>("low temperature limit")->SetValue("abc");
    EXPECT_EQ(Text("changes"), "Cannot write: Low limit \"abc\" is no number");
    EXPECT_FALSE(Field<wxButton>("write")->IsEnabled());

    // Both limits now equal what the tag holds, which leaves the interval as the only change and
    // block 21 as the only block to write.
    Field<wxTextCtrl>("low temperature limit")->SetValue("-40");
    // A stuck block keeps its old value whatever is written to it, so the fault shows only in the
    // read-back.
    ASSERT_EQ(sim->control("block 21 stuck"), "OK block 21 stuck");
    SetSpin("interval in minutes", 5);
    Write();
    EXPECT_EQ(Text("status"),
              "Block 21 read back as 00000000 instead of 00000005; blocks already written: none");
    EXPECT_EQ(Text("changes"), "Will change: interval") << "what was not written is still to change";
}

TEST_F(TagSetupDialogTest, ConfigureTagKeepsTheLimitsTheSetupWrote) {
    Open();
    Field<wxTextCtrl>("high temperature limit")->SetValue("30");
    Field<wxTextCtrl>("low temperature limit")->SetValue("8");
    Write();
    ASSERT_EQ(Text("status"), "Written and read back: blocks 18.");
    dialog.reset();
    // The limit bytes are wiped and the lower half gets a pattern, so the check at the end can
    // tell which half came from the program and which from the tag.
    ASSERT_EQ(sim->control("block 18 00001234"), "OK 00001234"); // replaced behind the program's back
    WindowDriver::Click(frame->Measurement().ConfigureTagButton());
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame, kWaitMs));
    // 8C is (30 + 40) * 2 = 140 and 60 is (8 + 40) * 2 = 96. The lower half 1234 survives only if
    // the block is read before it is written.
    EXPECT_EQ(sim->control("block 18"), "OK 8C601234") << "the setup's limits, the rest of block 18 as read";
}

} // namespace
