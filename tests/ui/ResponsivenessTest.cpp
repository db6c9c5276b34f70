// The window while the reader is slow: readersim holds an answer back for seconds, and the window must go on
// answering (posted events, timers, moves) with the operation's progress shown; closing it meanwhile ends
// the operation after that exchange, lets the reader go and leaves no thread behind.

#include "CConnectDialog.h"
#include "ConsoleTap.h"
#include "FrameDriver.h"
#include "GuiTestSupport.h"
#include "ReaderCommands.h"
#include "ResultsPage.h"
#include "SimProcess.h"
#include "ThreadCount.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/gauge.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <atomic>

namespace {

using WindowDriver::RunFor;
using WindowDriver::RunUntil;

// readersim is mapped to this port number in SetUp, and OpenWindow connects on the same one.
constexpr int kPort = 3;
constexpr int kWithheldMs = 3000;
const std::string kWithhold = "fault delay:" + std::to_string(kWithheldMs);
constexpr int kAnswerWithinMs = 500; // what "answers" means here: far below the withheld time

// The tap keeps a plain pointer to the simulator, so sim is declared before it and outlives it
// when the fixture's members are destroyed in reverse order.
class ResponsivenessTest : public ::testing::Test {
protected:
    void SetUp() override {
        GuiTest::UnplugAllPorts();
        sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--family", "RKB", "--image", SimProcess::imagePath("continuous.img")});
        sim->mapToCom(kPort);
        tap.sim = sim.get();
    }
    // Connecting comes before the tap and clearLog comes last, so the log a test reads holds what
    // was sent after the window was ready, not the connection's own commands. An ASSERT in here
    // ends this helper only; the test that called it goes on.
    void OpenWindow() {
        frame = FrameDriver::NewMainFrame();
        frame->Show(true);
        ASSERT_TRUE(FrameDriver::ConnectOn(*frame, kPort));
        FrameDriver::TapConsole(*frame, &tap);
        frame->Notebook()->SetSelection(2);
        RunFor(100);
        sim->clearLog();
    }
    // Destroy on a top-level window only marks it, and the deletion happens once the event loop
    // runs, hence the wait for the weak reference to become null. The limit of 10 s is well above
    // the 3 s of a withheld answer, which may still be running when a test stops early. A window
    // that the test closed itself is already null and is skipped.
    void TearDown() override {
        if (frame)
            frame->Destroy();
        RunUntil([this] { return !frame; }, 10000);
    }
    // Arms the withheld answer for the MONDAT read and notes when its command is about to go out.
    void WithholdMondatAnswer() {
        // The tap acts on the console line of the read at address 1C, and that same address ends
        // the command prefix 4C121C which the closing test looks for.
        tap.FaultOn("Tag Read Adr 1C\n", kWithhold, 1, [this] { withheld = true; });
    }

    std::unique_ptr<SimProcess> sim;
    ConsoleTap tap;
    // Becomes null by itself when the window is deleted, which is how the tests see that it has
    // really gone.
    wxWeakRef<CMainFrame> frame;
    // Atomic, so the polling loop may read it whichever thread the tap's callback runs on.
    std::atomic<bool> withheld{false};
};

TEST_F(ResponsivenessTest, WindowAnswersWhileTheReaderWithholdsAnAnswer) {
    OpenWindow();
    WithholdMondatAnswer();
    WindowDriver::Click(frame->Results().GetResultsButton());
    // From here the withheld time is running, so the checks up to IsReaderBusy have to fit into
    // it.
    ASSERT_TRUE(RunUntil([this] { return withheld.load(); }, 5000));
    ASSERT_TRUE(
        RunUntil([this] { return frame->Results().ReportField()->GetValue() == "Reading MONDAT Bank..."; },
                 kAnswerWithinMs));
    // Half of the 8 that the gauge shows once the readout is complete.
    EXPECT_EQ(frame->Results().Gauge()->GetValue(), 4);
    EXPECT_FALSE(frame->Results().GetResultsButton()->IsEnabled()) << "no second readout while this one runs";

    bool posted = false;
    frame->CallAfter([&] { posted = true; });
    EXPECT_TRUE(RunUntil([&] { return posted; }, kAnswerWithinMs)) << "a posted event";
    wxTimer timer;
    bool ticked = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ticked = true; });
    // One shot after 50 ms leaves ample room within the 500 ms allowed; a blocked event loop would
    // deliver no tick at all.
    timer.StartOnce(50);
    EXPECT_TRUE(RunUntil([&] { return ticked; }, kAnswerWithinMs)) << "a timer";
    const wxPoint moved = frame->GetPosition() + wxPoint(40, 30);
    frame->Move(moved);
    frame->Refresh();
    frame->Update();
    RunFor(100);
    // At worst the waits above take 500 + 500 + 500 + 100 = 1600 ms, so the reader must still be
    // busy inside the 3000 ms. Were it idle here, the earlier checks would prove nothing about a
    // slow reader.
    EXPECT_TRUE(frame->IsReaderBusy()) << "all of this within the withheld answer";

    ASSERT_TRUE(FrameDriver::WaitForReader(*frame, kWithheldMs + 5000));
    EXPECT_EQ(frame->Results().Gauge()->GetValue(), 8);
    EXPECT_TRUE(frame->Results().ReportField()->GetValue().StartsWith("       KTR4820"));
    EXPECT_TRUE(frame->Results().GetResultsButton()->IsEnabled());
}

TEST_F(ResponsivenessTest, ClosingDuringAReadoutEndsItAfterTheExchangeAndLetsTheReaderGo) {
    // The toolkit starts threads of its own with the first window; they are not the window's to end.
    auto* first = new wxFrame(nullptr, wxID_ANY, "first");
    first->Show();
    RunFor(200);
    first->Destroy();
    RunFor(200);
    // Counted before OpenWindow, so a thread started for the window or its connection and left
    // running shows up as a difference at the end.
    const size_t threadsBefore = ThreadCount();
    OpenWindow();
    WithholdMondatAnswer();
    WindowDriver::Click(frame->Results().GetResultsButton());
    ASSERT_TRUE(RunUntil([this] { return withheld.load(); }, 5000));

    frame->Close();
    // The window may stay until the withheld exchange is over, so the limit is those 3 s plus 5 s
    // for the rest.
    ASSERT_TRUE(RunUntil([this] { return !frame; }, kWithheldMs + 5000));
    const auto sent = sim->receivedCommands();
    // Guards the two lines below: back() needs an entry, and size() - 2 would wrap round on a
    // shorter log.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.back(), cmd::kReleaseReader);
    EXPECT_EQ(sent[sent.size() - 2].substr(0, 6), "4C121C") << "the withheld read was the last tag command";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "F00000"), 0) << "nothing after the current exchange";
    RunFor(100);
    EXPECT_EQ(ThreadCount(), threadsBefore);
}

TEST_F(ResponsivenessTest, ScanMovesTheGaugeWhileAPortIsSlow) {
    // The same simulator now answers on COM1 as well as on the port from SetUp. The fault is set
    // directly through control, since there is no main window whose console could be tapped.
    sim->mapToCom(1);
    ASSERT_EQ(sim->control("fault delay:2000").substr(0, 2), "OK");
    ReaderWorker worker(&tap);
    // Declared after the worker it refers to, so the dialog is destroyed first.
    CConnectDialog dialog(nullptr, worker);
    dialog.Show();
    auto* gauge = dynamic_cast<wxGauge*>(dialog.FindWindow("gauge"));
    auto* text = dynamic_cast<wxTextCtrl*>(dialog.FindWindow("text"));
    WindowDriver::Click(WindowDriver::FindButton(&dialog, "Scan"));
    ASSERT_TRUE(RunUntil([&] { return text->GetValue() == "Trying COM1 (" + sim->ptyPath() + ")..."; },
                         kAnswerWithinMs));
    bool posted = false;
    dialog.CallAfter([&] { posted = true; });
    EXPECT_TRUE(RunUntil([&] { return posted; }, kAnswerWithinMs))
        << "the dialog answers while COM1 is tried";
    // The gauge counts ports that are done: 0 while COM1 is still being tried, 1 once its reader
    // has been named.
    EXPECT_EQ(gauge->GetValue(), 0);
    ASSERT_TRUE(RunUntil([&] { return text->GetValue() == "TORVEXA RKB"; }, 10000));
    EXPECT_EQ(gauge->GetValue(), 1);
    EXPECT_EQ(dialog.ReaderName(), "TORVEXA RKB");
    dialog.Hide();
}

} // namespace
