#pragma once

#include "MeasurementPageView.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

// The measurement cycle of the measurement page and of the command line's series, as one state machine:
// the field button, "Start Measurement" with its start delay, the load time, the readout and, with
// "Continuous", the next start. It never touches the reader: it asks its owner to run a step (on the
// reader thread, or at once in a program without a window) and is told when the step ended. Its two
// timers and its clock are the owner's too, so the window uses wxTimers and the command line its own
// waits, and the tests a clock they move by hand.
//
// States
//   Idle         nothing of the cycle runs, the field is off (or unknown)
//   FieldOn      nothing of the cycle runs, the field is on: a measurement can start
//   Starting     the field is powered, the start delay runs, then the start command
//   Measuring    the tag measures; the stop timer runs for the load time
//   ReadingOut   the stop command and the readout
//   BetweenRuns  a continuous series waits for its next start
//   Closing      the window closes: nothing starts any more
//
// Table (events not listed for a state change nothing; "field" is the field as the last step left it,
// and "settle" goes to FieldOn when the field is on, else to Idle)
//   Idle, FieldOn    FieldButton          no reader: NoReader; else step SwitchFieldOn / SwitchFieldOff
//                    StepEnded(field)     settle; after SwitchFieldOff a ticked "Continuous" is cleared
//                    Start                (FieldOn only) step PowerField -> Starting
//                    FieldReported        settle (another operation left the field so)
//                    TagConfigured        "Continuous" cleared: the tag needs the field switched on anew
//   Starting         StepEnded (PowerField)   start timer for the start delay
//                    timer Start          no reader: NoReader, settle; else step StartCommand
//                    MeasurementStarted   stop timer (load time); "Continuous": start timer (period)
//                                         -> Measuring
//                    StepEnded (start refused)  in a series that survives a refused start: start timer
//                                         for the rest of the period -> BetweenRuns; else settle
//   Measuring        timer Stop           step StopAndRead -> ReadingOut (after the start step's end)
//                    timer Start          the next start is due once this one is read out
//   ReadingOut       MeasurementRead      counted in the series' tally
//                    StepEnded            next start due: step StartCommand -> Starting; start timer
//                                         pending -> BetweenRuns; else settle (the series ended)
//   BetweenRuns      timer Start          step StartCommand -> Starting
//   any but Closing  Continuous(ticked)   ticked during a measurement: the next start one period after
//                                         this one's; cleared: the pending start is dropped, a series
//                                         ends after the measurement that runs (at once in BetweenRuns)
//                    ReaderLost           timers stopped, the series ends -> Idle
//                    Close                timers stopped -> Closing
// A start timer due while the tag still measures or is read out (a period shorter than the load time
// plus the readout) starts the next measurement right after the readout: the period becomes the load
// time plus the readout.
//
// What each control may do is Can(control): the window enables its controls from it, and the command line
// checks it before each event it feeds.
class MeasurementCycle {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    enum class State { Idle, FieldOn, Starting, Measuring, ReadingOut, BetweenRuns, Closing };
    enum class Timer { Start, Stop };
    enum class Step { SwitchFieldOn, SwitchFieldOff, PowerField, StartCommand, StopAndRead };
    enum class Control {
        FieldButton,
        StartMeasurement,
        Continuous, // the box and the interval and load time texts
        ConfigureTag,
        TagSetup,
        GetResults,
        Inventory,
        ReaderDefault,
        Connect,
        OpenImage,
        SaveResults, // the Results page's files, when something is shown
    };

    // The owner's clock and two one-shot timers; a timer that expires is fed back as TimerExpired.
    class Clock {
    public:
        virtual ~Clock() = default;
        virtual TimePoint Now() const = 0;
        // Starts the timer once, replacing a pending run of it.
        virtual void StartTimer(Timer timer, int milliseconds) = 0;
        virtual void StopTimer(Timer timer) = 0;
    };

    // What the cycle asks of its owner. Run starts a step on the reader; the step's end comes back as
    // StepEnded (and its news before that: MeasurementStarted, MeasurementRead). Never more than one step
    // runs, and Run never feeds an event back before it returns.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual void Run(Step step, int loadTimeMs) = 0;
        // A field switch or start with no reader connected: nothing was sent.
        virtual void NoReader() = 0;
    };

    // The series' measurements so far.
    struct Tally {
        int measurements = 0; // read out or failed
        int failed = 0;       // no temperature: a failed step, "Bat Error", a refused start
        int measured = 0;     // with a temperature
        double min = 0.0;
        double max = 0.0;
        double sum = 0.0;
        double Mean() const { return measured > 0 ? sum / measured : 0.0; }
    };

    struct Rules {
        // A refused start in a series is a failed measurement and the series goes on (the command line,
        // whose series outlive a lost reader); the window ends the series instead.
        bool seriesSurvivesRefusedStart = false;
    };

    static constexpr int kStartDelayMs = 100; // from the Start click to the start command

    MeasurementCycle(Clock& clock, Owner& owner);
    MeasurementCycle(Clock& clock, Owner& owner, Rules rules);

    State GetState() const { return m_state; }
    bool Can(Control control) const;
    // From the Start click to the readout with no start pending: the reader is the measurement's.
    bool HoldsReader() const;
    bool FieldIsOn() const { return m_field; }
    // The "Continuous" box as it should show (the cycle clears it).
    bool Continuous() const { return m_continuous; }
    // The period is shorter than the load time: each measurement starts when the previous one is read out.
    bool PeriodStretched() const { return m_periodMs < m_loadTimeMs; }
    int LoadTimeMs() const { return m_loadTimeMs; }
    int PeriodMs() const { return m_periodMs; }
    const Tally& SeriesTally() const { return m_tally; }
    // When the next start of a series is due, if one is.
    std::optional<TimePoint> NextStart() const;
    // One or two sentences for the page (UTF-8): what the series does and how to stop it, how it ended, or
    // why the box was cleared; "" when there is nothing to say.
    std::string SeriesText() const;

    // Settings the owner reads from its controls or options.
    void SetConnected(bool connected);
    void SetLoadTimeMs(int milliseconds);
    void SetPeriodMs(int milliseconds);
    // Other operations that use the reader (inventory, readout, configuration, connecting): nothing of the
    // cycle starts while one runs. An inventory chain lasts from its click to the tick that does not
    // re-arm; "RF On" may end it.
    void SetOperationRunning(bool running);
    void OperationBegan() { SetOperationRunning(true); }
    void OperationEnded(bool fieldOn);
    void SetInventoryChain(bool running);

    // Events
    void FieldButton();
    void Start();
    void SetContinuous(bool ticked);
    void TimerExpired(Timer timer);
    void MeasurementStarted();
    void MeasurementRead(const MeasurementResult& result);
    void StepEnded(bool fieldOn);
    void FieldReported(bool fieldOn);
    void TagConfigured();
    void ReaderLost();
    void Close();

private:
    void RunStep(Step step);
    void Settle();
    void BeginStart();
    void EndSeries(const std::string& why);
    bool Busy() const;
    bool Idle() const;
    int SecondsUntil(TimePoint when) const;

    Clock& m_clock;
    Owner& m_owner;
    Rules m_rules;
    State m_state = State::Idle;
    std::optional<Step> m_step; // the step that runs
    bool m_field = false;
    bool m_connected = false;
    bool m_operation = false; // another operation runs
    bool m_inventoryChain = false;
    bool m_continuous = false;
    int m_loadTimeMs = 3000;
    int m_periodMs = 10000;

    bool m_accepted = false;   // the running start command was accepted
    bool m_stopDue = false;    // the load time ended while the start step still ran
    bool m_startDue = false;   // the next start is due after this readout
    bool m_startArmed = false; // the start timer runs for the next start of a series
    bool m_inSeries = false;
    bool m_seriesEnding = false; // the box was cleared: the series ends after this measurement
    TimePoint m_runStarted{};    // when this measurement's start command was sent
    TimePoint m_nextStart{};
    Tally m_tally;
    std::string m_ended; // what the page says after a series, or why the box was cleared
};

// A clock for a program without an event loop: the timers are deadlines it waits for itself. Due()
// tells which timer expires first and when; the owner waits until then and feeds TimerExpired.
class DeadlineClock : public MeasurementCycle::Clock {
public:
    using TimeSource = std::function<MeasurementCycle::TimePoint()>;
    explicit DeadlineClock(TimeSource now = [] { return std::chrono::steady_clock::now(); });

    MeasurementCycle::TimePoint Now() const override { return m_now(); }
    void StartTimer(MeasurementCycle::Timer timer, int milliseconds) override;
    void StopTimer(MeasurementCycle::Timer timer) override;
    bool Running(MeasurementCycle::Timer timer) const { return m_deadlines.count(timer) > 0; }
    // The first timer to expire, with its deadline; it stops when taken.
    std::optional<std::pair<MeasurementCycle::Timer, MeasurementCycle::TimePoint>> Next() const;
    void Take(MeasurementCycle::Timer timer) { m_deadlines.erase(timer); }

private:
    TimeSource m_now;
    std::map<MeasurementCycle::Timer, MeasurementCycle::TimePoint> m_deadlines;
};
