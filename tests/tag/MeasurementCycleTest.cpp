// The measurement cycle without a window or reader: a clock moved by hand, and an owner that notes the steps
// it is asked to run. Each case drives the events as the page or the command line feeds them.

#include "MeasurementCycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Control = MeasurementCycle::Control;
using State = MeasurementCycle::State;
using Step = MeasurementCycle::Step;
using Timer = MeasurementCycle::Timer;
using namespace std::chrono_literals;

// Only records a step and never answers it, so the cycle stays busy until the test itself calls
// StepEnded. That lets a case look at the state while a step runs, or let time pass within it.
class StepLog : public MeasurementCycle::Owner {
public:
    void Run(Step step, int) override { steps.push_back(step); }
    void NoReader() override { ++noReader; }
    std::vector<Step> steps;
    int noReader = 0;
};

MeasurementResult Measured(double celsius) {
    MeasurementResult result;
    result.completed = result.measured = true;
    result.celsius = celsius;
    return result;
}

// Leaves completed and measured at their defaults and sets only the failure text. A series counts
// such a result as failed and keeps it out of min, max and mean.
MeasurementResult Failed(const char* why) {
    MeasurementResult result;
    result.failure = why;
    return result;
}

// The members are declared in the order they depend on each other: the clock reads now, and the
// cycle uses clock and owner. The cycle therefore comes last and is destroyed first.
class MeasurementCycleTest : public ::testing::Test {
protected:
    MeasurementCycleTest() { Make({}); }

    // Only the cycle is replaced; now, the clock and the owner's log carry over from the one
    // before. A case that calls this again and checks the whole log has to clear owner.steps. The
    // 3 s load time and 10 s period set here are behind the times the cases expect.
    void Make(MeasurementCycle::Rules rules) {
        cycle = std::make_unique<MeasurementCycle>(clock, owner, rules);
        cycle->SetConnected(true);
        cycle->SetLoadTimeMs(3000);
        cycle->SetPeriodMs(10000);
    }

    // Moves the clock on, firing each timer at its deadline.
    void Advance(std::chrono::milliseconds by) {
        const auto end = now + by;
        // Next is asked again after each expiry, so a timer the cycle sets while handling one
        // still fires in the same call if it is due by end. A deadline equal to end fires too,
        // which is why Advance(0ms) can expire a timer.
        while (auto next = clock.Next()) {
            if (next->second > end)
                break;
            // A deadline may already lie behind now; the maximum keeps the time from running
            // backwards.
            now = std::max(now, next->second);
            clock.Take(next->first);
            cycle->TimerExpired(next->first);
        }
        now = end;
    }
    // An empty log reads as SwitchFieldOff, so that back() is not called on an empty vector.
    Step LastStep() const { return owner.steps.empty() ? Step::SwitchFieldOff : owner.steps.back(); }
    // Needs the field off, as the button switches it to the other state. The value given to
    // StepEnded says whether the field is on afterwards: true leads to FieldOn here, false to
    // Idle. A failed ASSERT leaves only this helper, not the test that called it.
    void SwitchFieldOn() {
        cycle->FieldButton();
        ASSERT_EQ(LastStep(), Step::SwitchFieldOn);
        cycle->StepEnded(true);
        ASSERT_EQ(cycle->GetState(), State::FieldOn);
    }
    // From the Start click to the tag measuring.
    void StartOne() {
        // Needs the field on. The first step powers the field, then a start delay of 100 ms passes
        // before the start command goes out. Runs that follow in a series skip both, so cases call
        // Accept alone for them.
        cycle->Start();
        ASSERT_EQ(LastStep(), Step::PowerField);
        cycle->StepEnded(true);
        Advance(100ms);
        ASSERT_EQ(LastStep(), Step::StartCommand);
        Accept();
    }
    // MeasurementStarted comes while the start step still runs, and the load time counts from
    // there; StepEnded then frees the reader. The Measuring check holds only for a load time above
    // zero, otherwise the readout begins at once.
    void Accept() {
        cycle->MeasurementStarted();
        cycle->StepEnded(true);
        ASSERT_EQ(cycle->GetState(), State::Measuring);
    }
    // The load time and the readout, which takes readoutMs.
    void ReadOut(MeasurementResult result, std::chrono::milliseconds readout = 0ms) {
        Advance(std::chrono::milliseconds(cycle->LoadTimeMs()));
        ASSERT_EQ(LastStep(), Step::StopAndRead);
        ASSERT_EQ(cycle->GetState(), State::ReadingOut);
        Advance(readout);
        cycle->MeasurementRead(result);
        cycle->StepEnded(true);
    }
    std::vector<bool> Enabled(std::initializer_list<Control> controls) const {
        std::vector<bool> enabled;
        for (const Control control : controls)
            enabled.push_back(cycle->Can(control));
        return enabled;
    }

    MeasurementCycle::TimePoint now{};
    DeadlineClock clock{[this] { return now; }};
    StepLog owner;
    std::unique_ptr<MeasurementCycle> cycle;
};

// Controls that are all locked while a measurement holds the reader. Continuous and OpenImage are
// left out because they stay available during parts of it.
const std::initializer_list<Control> kReaderControls = {
    Control::StartMeasurement, Control::FieldButton, Control::ConfigureTag,  Control::Inventory,
    Control::GetResults,       Control::TagSetup,    Control::ReaderDefault, Control::Connect};

// The value passed to OperationEnded tells the cycle whether the operation left the field on.
// Start needs both that and a reader: the third case has the field on and still refuses. The field
// button is locked only while the operation runs and is offered even without a reader.
TEST_F(MeasurementCycleTest, StartIsPossibleExactlyWhenTheFieldButtonOffersToSwitchTheFieldOff) {
    struct Case {
        const char* what;
        bool connected;
        bool fieldLeftOn; // by the operation before
        bool start;
    };
    const Case cases[] = {
        {"after an inventory, which leaves the field on", true, true, true},
        {"after a readout, which switches the field off", true, false, false},
        {"without a reader", false, true, false},
    };
    for (const Case& c : cases) {
        Make({});
        cycle->SetConnected(c.connected);
        cycle->OperationBegan();
        EXPECT_FALSE(cycle->Can(Control::StartMeasurement)) << c.what << ": an operation runs";
        EXPECT_FALSE(cycle->Can(Control::FieldButton)) << c.what;
        cycle->OperationEnded(c.fieldLeftOn);
        EXPECT_EQ(cycle->FieldIsOn(), c.fieldLeftOn) << c.what;
        EXPECT_EQ(cycle->Can(Control::StartMeasurement), c.start) << c.what;
        EXPECT_TRUE(cycle->Can(Control::FieldButton)) << c.what;
    }

    // Without a reader the field button says so and sends nothing.
    owner.steps.clear();
    // This is still the cycle from the last pass of the loop, so the case without a reader has to
    // stay last in the table.
    cycle->FieldButton();
    EXPECT_EQ(owner.noReader, 1);
    EXPECT_TRUE(owner.steps.empty());

    // "Configure Tag" leaves the field off for a fresh switch-on: one click, then Start.
    Make({});
    cycle->OperationBegan();
    cycle->TagConfigured();
    cycle->OperationEnded(false);
    EXPECT_FALSE(cycle->Can(Control::StartMeasurement));
    SwitchFieldOn();
    EXPECT_TRUE(cycle->Can(Control::StartMeasurement));
    cycle->FieldButton();
    EXPECT_EQ(LastStep(), Step::SwitchFieldOff);
    EXPECT_EQ(Enabled(kReaderControls), std::vector<bool>(kReaderControls.size(), false))
        << "while it switches";
    // False reports the field as off, which leads to Idle and takes Start away again.
    cycle->StepEnded(false);
    EXPECT_EQ(cycle->GetState(), State::Idle);
    EXPECT_FALSE(cycle->Can(Control::StartMeasurement));
}

TEST_F(MeasurementCycleTest,
       AMeasurementPowersWaitsTheStartDelayMeasuresTheLoadTimeAndReadsOutHoldingTheReader) {
    // Counted from the end of the power step, the start command goes out at 100 ms and the readout
    // at 100 + 3000 = 3100 ms. Each limit is checked 1 ms before and exactly at it, so a delay
    // that is off by one shows.
    SwitchFieldOn();
    owner.steps.clear();
    cycle->Start();
    EXPECT_TRUE(cycle->HoldsReader());
    EXPECT_EQ(Enabled(kReaderControls), std::vector<bool>(kReaderControls.size(), false));
    EXPECT_TRUE(cycle->Can(Control::Continuous));
    cycle->StepEnded(true);
    Advance(99ms);
    EXPECT_EQ(owner.steps, std::vector<Step>{Step::PowerField}) << "the start delay runs";
    Advance(1ms);
    EXPECT_EQ(LastStep(), Step::StartCommand);
    Accept();
    Advance(2999ms);
    EXPECT_EQ(LastStep(), Step::StartCommand) << "the tag still measures";
    EXPECT_EQ(Enabled(kReaderControls), std::vector<bool>(kReaderControls.size(), false));
    EXPECT_TRUE(cycle->Can(Control::OpenImage)) << "no step runs";
    Advance(1ms);
    EXPECT_EQ(LastStep(), Step::StopAndRead);
    EXPECT_FALSE(cycle->Can(Control::OpenImage));
    cycle->MeasurementRead(Measured(23.5));
    cycle->StepEnded(true);
    EXPECT_EQ(cycle->GetState(), State::FieldOn);
    EXPECT_FALSE(cycle->HoldsReader());
    EXPECT_EQ(Enabled(kReaderControls), std::vector<bool>(kReaderControls.size(), true));
    EXPECT_FALSE(clock.Next().has_value()) << "no timer is left";
    EXPECT_EQ(cycle->SeriesText(), "");
}

TEST_F(MeasurementCycleTest, TheLoadTimeEndingBeforeTheStartStepDoesWaitsForItsEnd) {
    // With a load time of 0 the stop timer is due at the moment MeasurementStarted is called, and
    // Advance(0ms) fires it while the start step is open. The cycle must remember the expiry and
    // read out when the step ends. Accept cannot be used here, as it expects Measuring.
    cycle->SetLoadTimeMs(0);
    SwitchFieldOn();
    cycle->Start();
    cycle->StepEnded(true);
    Advance(100ms);
    cycle->MeasurementStarted();
    Advance(0ms);
    EXPECT_EQ(LastStep(), Step::StartCommand) << "the reader still runs the start";
    cycle->StepEnded(true);
    EXPECT_EQ(LastStep(), Step::StopAndRead);
}

TEST_F(MeasurementCycleTest, AContinuousSeriesStartsEveryPeriodSaysWhatItDoesAndEndsWhenTheBoxIsCleared) {
    SwitchFieldOn();
    cycle->SetContinuous(true);
    EXPECT_EQ(cycle->SeriesText(),
              "Continuous: \"Start Measurement\" starts a measurement every 10 s until the box is cleared.");
    StartOne();
    EXPECT_EQ(cycle->SeriesText(), "Series: measurement 1 runs, next in 10 s. Clear \"Continuous\" to stop.");
    // 3 s load time and 0.5 s readout use up 3.5 s of the 10 s period. The remaining 6.5 s appear
    // as "7 s" in the text, and advancing by exactly 6500 ms reaches the next start.
    ReadOut(Measured(22.0), 500ms);
    EXPECT_EQ(cycle->GetState(), State::BetweenRuns);
    EXPECT_TRUE(cycle->HoldsReader());
    EXPECT_EQ(cycle->SeriesText(),
              "Series: 1 measurement; min 22.00 \u00b0C, max 22.00 \u00b0C, mean 22.00 \u00b0C, next in 7 s. "
              "Clear \"Continuous\" to stop.");
    Advance(6500ms);
    EXPECT_EQ(cycle->GetState(), State::Starting) << "one period after the first start";
    EXPECT_EQ(LastStep(), Step::StartCommand) << "no power-up and delay between the runs";
    Accept();
    // The failed run raises the count to 2, but the statistics still come from the single value
    // 22.00.
    ReadOut(Failed("Reading MONDAT Bank - Error"));
    ASSERT_EQ(cycle->GetState(), State::BetweenRuns);

    cycle->SetContinuous(false);
    EXPECT_EQ(cycle->GetState(), State::FieldOn) << "cleared between the runs: the series ends at once";
    EXPECT_FALSE(clock.Running(Timer::Start));
    EXPECT_EQ(cycle->SeriesText(), "Series ended: 2 measurements, 1 failed; min 22.00 \u00b0C, max 22.00 "
                                   "\u00b0C, mean 22.00 \u00b0C.");

    // Cleared while the tag measures: that measurement is the last.
    cycle->SetContinuous(true);
    // A new series counts from 1 again. Clearing the box while the tag measures lets this run
    // finish and be read out; the 60 s afterwards span six periods and must start nothing.
    StartOne();
    cycle->SetContinuous(false);
    EXPECT_EQ(cycle->SeriesText(), "Series: measurement 1 runs. The series ends after this measurement.");
    ReadOut(Measured(21.0));
    EXPECT_EQ(cycle->GetState(), State::FieldOn);
    Advance(60s);
    EXPECT_EQ(LastStep(), Step::StopAndRead) << "nothing starts after it";
    EXPECT_EQ(cycle->SeriesText(),
              "Series ended: 1 measurement; min 21.00 \u00b0C, max 21.00 \u00b0C, mean 21.00 \u00b0C.");
}

TEST_F(MeasurementCycleTest, TickingTheBoxDuringAMeasurementMakesItTheFirstOfASeries) {
    SwitchFieldOn();
    StartOne();
    Advance(1000ms);
    cycle->SetContinuous(true);
    EXPECT_EQ(cycle->NextStart(), now + 9000ms) << "one period after its start command";
    // ReadOut adds the whole 3 s to the 1 s already passed, so 4 s have gone by since the start
    // command. The next start is due 6 s later, within the 7 s advanced below.
    ReadOut(Measured(20.0));
    EXPECT_EQ(cycle->GetState(), State::BetweenRuns);
    Advance(7000ms);
    EXPECT_EQ(LastStep(), Step::StartCommand);
}

TEST_F(MeasurementCycleTest, APeriodShorterThanTheLoadTimeStartsEachMeasurementRightAfterTheReadout) {
    cycle->SetPeriodMs(2000);
    SwitchFieldOn();
    cycle->SetContinuous(true);
    EXPECT_TRUE(cycle->PeriodStretched());
    EXPECT_NE(cycle->SeriesText().find("2 s is shorter than the load time (3 s): each measurement starts "
                                       "when the previous one is read out, every load time plus readout."),
              std::string::npos)
        << cycle->SeriesText();
    // The period ends at 2 s, while the tag still measures, and the readout is done at 3.7 s. The
    // overdue start follows immediately, and the next one counts 2 s from this actual start, so
    // the lost time is not caught up.
    StartOne();
    ReadOut(Measured(20.0), 700ms);
    EXPECT_EQ(cycle->GetState(), State::Starting);
    EXPECT_EQ(LastStep(), Step::StartCommand);
    Accept();
    EXPECT_EQ(cycle->NextStart(), now + 2000ms);
}

TEST_F(MeasurementCycleTest, SwitchingTheFieldOffOrConfiguringTheTagClearsTheBoxAndSaysWhy) {
    SwitchFieldOn();
    cycle->SetContinuous(true);
    cycle->FieldButton();
    cycle->StepEnded(false);
    EXPECT_FALSE(cycle->Continuous());
    EXPECT_EQ(cycle->SeriesText(),
              "\"Continuous\" was cleared: the field is off. Switch it on and tick the box "
              "again for a series.");
    // The box may be ticked with the field off; that replaces the note about the clearing. The
    // rfind call with position 0 checks only how the text begins.
    cycle->SetContinuous(true);
    EXPECT_EQ(cycle->SeriesText().rfind("Continuous: ", 0), 0u) << "ticked again, the note goes";
    cycle->OperationBegan();
    cycle->TagConfigured();
    cycle->OperationEnded(false);
    EXPECT_FALSE(cycle->Continuous());
    EXPECT_EQ(cycle->SeriesText(), "\"Continuous\" was cleared: the tag was configured. Switch the field on "
                                   "(\"RF On\") for the next measurement.");
}

// The first run takes 3 s, and 7 s later the second start command goes out. The refusal comes 400
// ms after it as a failed result without MeasurementStarted. A surviving series keeps its rhythm
// from that command, so 10000 - 400 = 9600 ms remain; otherwise the series ends with the field off
// and no timer left.
TEST_F(MeasurementCycleTest, ARefusedStartEndsTheWindowsSeriesButOneThatSurvivesItGoesOnAtItsPeriod) {
    for (const bool survives : {false, true}) {
        Make({survives});
        owner.steps.clear();
        SwitchFieldOn();
        cycle->SetContinuous(true);
        StartOne();
        ReadOut(Measured(20.0));
        Advance(7000ms);
        ASSERT_EQ(LastStep(), Step::StartCommand);
        Advance(400ms);
        cycle->MeasurementRead(Failed("Reader lost"));
        cycle->StepEnded(false);
        if (!survives) {
            EXPECT_EQ(cycle->GetState(), State::Idle);
            EXPECT_FALSE(clock.Next().has_value());
            EXPECT_EQ(cycle->SeriesText().rfind("The series stopped: the tag did not start a measurement: 2 "
                                                "measurements, 1 failed",
                                                0),
                      0u)
                << cycle->SeriesText();
            continue;
        }
        EXPECT_EQ(cycle->GetState(), State::BetweenRuns);
        EXPECT_EQ(cycle->NextStart(), now + 9600ms) << "one period after the refused start";
        Advance(9600ms);
        EXPECT_EQ(LastStep(), Step::StartCommand);
        EXPECT_EQ(cycle->SeriesTally().failed, 1);
    }
}

TEST_F(MeasurementCycleTest, ALostReaderOrClosingStopsTheTimersAndTheSeries) {
    for (const bool closing : {false, true}) {
        Make({});
        SwitchFieldOn();
        cycle->SetContinuous(true);
        StartOne();
        // While the tag measures in a series, both timers run: Stop for the load time and Start
        // for the next period. Interrupting at this point shows that both are cancelled. The run
        // cut short is not counted, hence "0 measurements" in the text.
        ASSERT_TRUE(clock.Running(Timer::Start) && clock.Running(Timer::Stop));
        closing ? cycle->Close() : cycle->ReaderLost();
        EXPECT_FALSE(clock.Next().has_value()) << closing;
        EXPECT_FALSE(cycle->HoldsReader()) << closing;
        if (closing) {
            EXPECT_EQ(cycle->GetState(), State::Closing);
            for (const Control control :
                 {Control::FieldButton, Control::StartMeasurement, Control::Continuous, Control::GetResults,
                  Control::OpenImage, Control::Connect})
                EXPECT_FALSE(cycle->Can(control));
            EXPECT_EQ(cycle->SeriesText(), "");
        } else {
            EXPECT_EQ(cycle->GetState(), State::Idle);
            EXPECT_EQ(
                cycle->SeriesText().rfind("The series stopped: the reader was lost: 0 measurements.", 0), 0u)
                << cycle->SeriesText();
        }
    }
}

TEST_F(MeasurementCycleTest, OnlyTheFieldButtonMayEndAContinuousInventory) {
    // An ordinary operation locks the field button, but with the inventory chain set it stays
    // available as the way to end the chain. The field is off in a new cycle, so the click asks
    // for SwitchFieldOn, and the button is locked again until that step ends.
    cycle->SetInventoryChain(true);
    cycle->OperationBegan(); // its tick
    EXPECT_TRUE(cycle->Can(Control::FieldButton));
    for (const Control control : {Control::StartMeasurement, Control::Inventory, Control::ConfigureTag,
                                  Control::GetResults, Control::Connect, Control::OpenImage})
        EXPECT_FALSE(cycle->Can(control));
    cycle->FieldButton();
    EXPECT_EQ(LastStep(), Step::SwitchFieldOn);
    EXPECT_FALSE(cycle->Can(Control::FieldButton)) << "once";
}

} // namespace
