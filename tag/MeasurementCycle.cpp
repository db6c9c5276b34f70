/*
 * Steers batteryless measurements as a state machine: it decides which step comes next, while an
 * Owner carries out the steps and a Clock supplies time and timers. A measurement passes through
 * PowerField, a start delay, StartCommand, the load time and StopAndRead. The owner reports back
 * with MeasurementStarted or MeasurementRead during a step and with StepEnded after it, and
 * StepEnded picks what follows. In a series the start timer runs alongside the measurement, and a
 * period that expires too early is remembered until the readout ends. DeadlineClock implements the
 * timers as stored deadlines.
 */
#include "MeasurementCycle.h"

#include "CLocaleScope.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Seconds(int milliseconds) {
    char text[32];
    CLocaleScope cLocale; // a decimal point whatever the user's locale
    // The %g format drops trailing zeros: 5000 ms becomes "5" and 1500 ms becomes "1.5".
    std::snprintf(text, sizeof text, "%g", milliseconds / 1000.0);
    return text;
}

std::string Celsius(double value) {
    char text[32];
    CLocaleScope cLocale;
    std::snprintf(text, sizeof text, "%.2f \u00b0C", value);
    return text;
}

std::string Count(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "3 measurements, 1 failed; min 22.50 °C, max 23.10 °C, mean 22.80 °C"
std::string TallyText(const MeasurementCycle::Tally& tally) {
    std::string text = Count(tally.measurements, "measurement", "measurements");
    if (tally.failed > 0)
        text += ", " + std::to_string(tally.failed) + " failed";
    // Without a single good value there is no minimum, maximum or mean to show, so only the counts
    // appear.
    if (tally.measured > 0)
        text +=
            "; min " + Celsius(tally.min) + ", max " + Celsius(tally.max) + ", mean " + Celsius(tally.Mean());
    return text;
}

} // namespace

MeasurementCycle::MeasurementCycle(Clock& clock, Owner& owner) : MeasurementCycle(clock, owner, Rules()) {}

MeasurementCycle::MeasurementCycle(Clock& clock, Owner& owner, Rules rules)
    : m_clock(clock), m_owner(owner), m_rules(rules) {}

// Includes the pause between two runs, so a series keeps other reader work out until it ends.
bool MeasurementCycle::HoldsReader() const {
    return m_state == State::Starting || m_state == State::Measuring || m_state == State::ReadingOut ||
           m_state == State::BetweenRuns;
}

// Covers a step or outside operation in progress, and closing. Waiting for the load time or for
// the next run is not busy, which is why Can allows opening an image or saving results then.
bool MeasurementCycle::Busy() const {
    return m_step.has_value() || m_operation || m_state == State::Closing;
}

bool MeasurementCycle::Idle() const {
    return !Busy() && !m_inventoryChain && !HoldsReader();
}

bool MeasurementCycle::Can(Control control) const {
    switch (control) {
    case Control::FieldButton:
        // "RF On" also ends a continuous inventory: it waits for the running tick.
        return m_state != State::Closing && !HoldsReader() && !m_step && (!m_operation || m_inventoryChain);
    case Control::StartMeasurement:
        return Idle() && m_connected && m_state == State::FieldOn;
    case Control::Continuous:
        return m_state != State::Closing;
    case Control::ConfigureTag:
    case Control::GetResults:
    case Control::Connect:
        return Idle();
    case Control::TagSetup:
    case Control::Inventory:
    case Control::ReaderDefault:
        return Idle() && m_connected;
    case Control::OpenImage:
    case Control::SaveResults:
        return !Busy();
    }
    return false;
}

std::optional<MeasurementCycle::TimePoint> MeasurementCycle::NextStart() const {
    if (!m_startArmed)
        return std::nullopt;
    return m_nextStart;
}

int MeasurementCycle::SecondsUntil(TimePoint when) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - m_clock.Now()).count();
    // Rounds up, so the countdown shows 1 s while even 1 ms is left: 2001 ms gives 3, 2000 ms
    // gives 2, and a time already past gives 0.
    return static_cast<int>(std::max<long long>(0, (left + 999) / 1000));
}

// A running series comes first, then the closing text of the last one, then the hint for a ticked
// box. The note about a period shorter than the load time is added to whichever of them was
// chosen, or stands alone.
std::string MeasurementCycle::SeriesText() const {
    if (m_state == State::Closing)
        return {};
    std::string text;
    if (m_inSeries) {
        // A measurement enters the tally only when its result is reported, so the one in progress
        // has the next number.
        const int running = m_tally.measurements + 1;
        switch (m_state) {
        case State::Starting:
        case State::Measuring:
            text = "Series: measurement " + std::to_string(running) + " runs";
            break;
        case State::ReadingOut:
            text = "Series: measurement " + std::to_string(running) + " is read out";
            break;
        default:
            text = "Series: " + TallyText(m_tally);
            break;
        }
        if (m_startArmed)
            text += ", next in " + std::to_string(SecondsUntil(m_nextStart)) + " s";
        text +=
            m_seriesEnding ? ". The series ends after this measurement." : ". Clear \"Continuous\" to stop.";
    } else if (!m_ended.empty()) {
        text = m_ended;
    } else if (m_continuous) {
        text = "Continuous: \"Start Measurement\" starts a measurement every " + Seconds(m_periodMs) +
               " s until the box is cleared.";
    }
    if (m_continuous && PeriodStretched())
        text += std::string(text.empty() ? "" : " ") + Seconds(m_periodMs) +
                " s is shorter than the load time (" + Seconds(m_loadTimeMs) +
                " s): each measurement starts when the previous one is read out, every load time plus "
                "readout.";
    return text;
}

void MeasurementCycle::SetConnected(bool connected) {
    m_connected = connected;
}

void MeasurementCycle::SetLoadTimeMs(int milliseconds) {
    m_loadTimeMs = std::max(0, milliseconds);
}

void MeasurementCycle::SetPeriodMs(int milliseconds) {
    // At least 1 ms, so a period is never zero or negative.
    m_periodMs = std::max(1, milliseconds);
}

void MeasurementCycle::SetOperationRunning(bool running) {
    m_operation = running;
}

void MeasurementCycle::OperationEnded(bool fieldOn) {
    m_operation = false;
    FieldReported(fieldOn);
}

void MeasurementCycle::SetInventoryChain(bool running) {
    m_inventoryChain = running;
}

void MeasurementCycle::RunStep(Step step) {
    // Recorded before the owner is called, so that a report made from inside Run already finds the
    // step it belongs to.
    m_step = step;
    m_owner.Run(step, m_loadTimeMs);
}

// Returns to the resting state that matches the field. Closing is left alone, so a late report
// cannot bring the cycle back to life.
void MeasurementCycle::Settle() {
    if (m_state != State::Closing)
        m_state = m_field ? State::FieldOn : State::Idle;
}

// Always disarms the next start, but writes a closing text only if a series was running; a single
// measurement ends silently. The reason comes without punctuation: "Series ended" becomes "Series
// ended: 3 measurements, 1 failed; ...".
void MeasurementCycle::EndSeries(const std::string& why) {
    if (m_startArmed)
        m_clock.StopTimer(Timer::Start);
    m_startArmed = false;
    m_startDue = false;
    m_seriesEnding = false;
    if (!m_inSeries)
        return;
    m_inSeries = false;
    m_ended = why + ": " + TallyText(m_tally) + ".";
}

void MeasurementCycle::FieldButton() {
    if (!Can(Control::FieldButton))
        return;
    // Can does not ask for a connection here, so the click gets through and the owner can tell the
    // user that there is no reader.
    if (!m_connected) {
        m_owner.NoReader();
        return;
    }
    RunStep(m_field ? Step::SwitchFieldOff : Step::SwitchFieldOn);
}

// Begins with a fresh tally and no closing text. Only the field is powered here: StepEnded then
// arms the start delay, and its expiry leads to BeginStart, which sends the command.
void MeasurementCycle::Start() {
    if (!Can(Control::StartMeasurement))
        return;
    m_tally = Tally();
    m_ended.clear();
    m_inSeries = m_continuous;
    m_seriesEnding = false;
    m_accepted = false;
    m_state = State::Starting;
    m_runStarted = m_clock.Now();
    RunStep(Step::PowerField);
}

// The start command of a measurement, at once: after the start delay, or as the next of a series.
void MeasurementCycle::BeginStart() {
    m_state = State::Starting;
    m_accepted = false;
    // Flags left from the previous run must go, or an old stop would end the new measurement as
    // soon as its start step is over.
    m_stopDue = false;
    m_startDue = false;
    // A retry after a refused start, and a series joined in mid-measurement, count their period
    // from this moment.
    m_runStarted = m_clock.Now();
    // The connection may have gone while the timer was running, so it is checked again at every
    // start.
    if (!m_connected) {
        m_owner.NoReader();
        EndSeries("The series stopped: no reader is connected");
        Settle();
        return;
    }
    RunStep(Step::StartCommand);
}

// Ticking the box during a measurement turns that measurement into the first of a series. Clearing
// it cancels the next start but lets a measurement in progress finish.
void MeasurementCycle::SetContinuous(bool ticked) {
    if (m_state == State::Closing || ticked == m_continuous)
        return;
    m_continuous = ticked;
    if (ticked) {
        m_ended.clear();
        m_seriesEnding = false;
        // Ticked while the tag measures: this measurement is the series' first.
        if ((m_state == State::Measuring || m_state == State::ReadingOut) && !m_startArmed) {
            m_inSeries = true;
            // Counted from the start of the run, not from the tick: with a period of 10 s and a
            // tick after 3 s, the timer gets 7 s. If the period is already over it gets 0.
            m_nextStart = m_runStarted + std::chrono::milliseconds(m_periodMs);
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_nextStart - m_clock.Now()).count();
            m_clock.StartTimer(Timer::Start, static_cast<int>(std::max<long long>(0, left)));
            m_startArmed = true;
        }
        return;
    }
    if (m_startArmed)
        m_clock.StopTimer(Timer::Start);
    m_startArmed = false;
    m_startDue = false;
    // Between runs nothing is in progress, so the series ends at once. Otherwise it is only marked
    // as ending, and StepEnded closes it after the readout.
    if (m_state == State::BetweenRuns) {
        EndSeries("Series ended");
        Settle();
    } else if (m_inSeries) {
        m_seriesEnding = true;
    }
}

void MeasurementCycle::TimerExpired(Timer timer) {
    if (timer == Timer::Start) {
        // Timer::Start serves both the start delay and the series period. m_startArmed is set only
        // for the period, so it tells here which of the two has expired.
        const bool seriesStart = m_startArmed;
        m_startArmed = false;
        switch (m_state) {
        case State::Starting:
            if (!m_step && !seriesStart)
                BeginStart(); // the start delay is over
            break;
        case State::Measuring:
        case State::ReadingOut:
            m_startDue = seriesStart; // the period is shorter than load time plus readout
            break;
        case State::BetweenRuns:
            BeginStart();
            break;
        default:
            break;
        }
        return;
    }
    if (m_state != State::Measuring)
        return;
    if (m_step) {
        // Starting the readout now would overlap the start step; StepEnded finds this flag and
        // starts it then.
        m_stopDue = true; // the start step has yet to end
        return;
    }
    m_state = State::ReadingOut;
    RunStep(Step::StopAndRead);
}

// Reported by the owner while the start step is still running, so the load time counts from the
// tag's acceptance and not from the end of the step. In any other state or step the report is
// ignored.
void MeasurementCycle::MeasurementStarted() {
    if (m_state != State::Starting || m_step != Step::StartCommand)
        return;
    m_accepted = true;
    m_state = State::Measuring;
    m_clock.StartTimer(Timer::Stop, m_loadTimeMs);
    if (m_continuous) {
        m_inSeries = true;
        // The period runs from the acceptance, alongside the load time: with 5 s and 2 s, the stop
        // is due after 2 s and the next start after 5 s.
        m_nextStart = m_clock.Now() + std::chrono::milliseconds(m_periodMs);
        m_clock.StartTimer(Timer::Start, m_periodMs);
        m_startArmed = true;
    }
}

// Adds a result to the tally but leaves the state alone, which changes when StepEnded follows.
// Results are also taken while starting, so a start that failed can be counted as well.
void MeasurementCycle::MeasurementRead(const MeasurementResult& result) {
    if (m_state != State::ReadingOut && m_state != State::Starting)
        return;
    ++m_tally.measurements;
    if (!result.completed || !result.measured) {
        ++m_tally.failed;
        return;
    }
    // The first good value sets both limits. Starting from 0 instead, values of 22.5 and 23.1
    // would leave the minimum at 0.
    if (m_tally.measured == 0) {
        m_tally.min = m_tally.max = result.celsius;
    } else {
        m_tally.min = std::min(m_tally.min, result.celsius);
        m_tally.max = std::max(m_tally.max, result.celsius);
    }
    ++m_tally.measured;
    m_tally.sum += result.celsius;
}

// Chooses what comes next from the state the cycle is in when a step ends. The owner has to report
// a start or a result before this call, because the decision rests on it.
void MeasurementCycle::StepEnded(bool fieldOn) {
    if (!m_step)
        return;
    const Step step = *m_step;
    // Cleared before the branches below, since some of them start the next step through RunStep.
    m_step.reset();
    m_field = fieldOn;
    switch (m_state) {
    case State::Idle:
    case State::FieldOn:
        if (step == Step::SwitchFieldOff && m_continuous) {
            m_continuous = false;
            m_ended = "\"Continuous\" was cleared: the field is off. Switch it on and tick the box again for "
                      "a series.";
        }
        Settle();
        break;
    case State::Starting:
        if (step == Step::PowerField) {
            // m_startArmed stays false, so TimerExpired takes this expiry for the start delay.
            m_clock.StartTimer(Timer::Start, kStartDelayMs);
        } else if (!m_accepted) {
            // The tag was not started.
            const bool goOn = m_rules.seriesSurvivesRefusedStart && m_inSeries && m_continuous;
            if (goOn) {
                // The next try keeps to the period of the refused run: refused after 1 s with a
                // period of 5 s, it follows 4 s later.
                m_nextStart = m_runStarted + std::chrono::milliseconds(m_periodMs);
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(m_nextStart - m_clock.Now())
                        .count();
                m_clock.StartTimer(Timer::Start, static_cast<int>(std::max<long long>(0, left)));
                m_startArmed = true;
                m_state = State::BetweenRuns;
            } else {
                EndSeries("The series stopped: the tag did not start a measurement");
                Settle();
            }
        }
        break;
    case State::Measuring:
        if (m_stopDue) {
            m_stopDue = false;
            m_state = State::ReadingOut;
            RunStep(Step::StopAndRead);
        }
        break;
    case State::ReadingOut:
        // A period that expired during the run starts the next one at once, and one still running
        // is waited for. With neither, this was a single measurement or the last of a series.
        if (m_startDue) {
            BeginStart();
        } else if (m_startArmed) {
            m_state = State::BetweenRuns;
        } else {
            EndSeries("Series ended");
            Settle();
        }
        break;
    default:
        break;
    }
}

void MeasurementCycle::FieldReported(bool fieldOn) {
    m_field = fieldOn;
    // During a measurement only the field flag changes; Settle uses it once the run is over.
    if (m_state == State::Idle || m_state == State::FieldOn)
        Settle();
}

void MeasurementCycle::TagConfigured() {
    if (!m_continuous)
        return;
    m_continuous = false;
    m_ended = "\"Continuous\" was cleared: the tag was configured. Switch the field on (\"RF On\") for the "
              "next measurement.";
}

void MeasurementCycle::ReaderLost() {
    if (m_state == State::Closing)
        return;
    // Stopped without looking at m_startArmed, because the start delay runs on this timer without
    // setting it.
    m_clock.StopTimer(Timer::Start);
    m_clock.StopTimer(Timer::Stop);
    m_startArmed = false;
    // The step is dropped without waiting for its end; a StepEnded that still arrives finds no
    // step and returns.
    m_step.reset();
    m_stopDue = false;
    m_field = false;
    EndSeries("The series stopped: the reader was lost");
    m_state = State::Idle;
}

void MeasurementCycle::Close() {
    m_clock.StopTimer(Timer::Start);
    m_clock.StopTimer(Timer::Stop);
    m_startArmed = false;
    // Final: later timer expiries and step ends change nothing, and Busy stays true, so no control
    // that needs an idle cycle comes back.
    m_state = State::Closing;
}

DeadlineClock::DeadlineClock(TimeSource now) : m_now(std::move(now)) {}

void DeadlineClock::StartTimer(MeasurementCycle::Timer timer, int milliseconds) {
    // Starting a timer that is already running moves its deadline; there is no second one.
    m_deadlines[timer] = m_now() + std::chrono::milliseconds(milliseconds);
}

void DeadlineClock::StopTimer(MeasurementCycle::Timer timer) {
    m_deadlines.erase(timer);
}

// Returns the earliest deadline without removing it, or nothing when no timer runs. A deadline
// that has passed stays until StopTimer erases it or StartTimer moves it.
std::optional<std::pair<MeasurementCycle::Timer, MeasurementCycle::TimePoint>> DeadlineClock::Next() const {
    std::optional<std::pair<MeasurementCycle::Timer, MeasurementCycle::TimePoint>> next;
    for (const auto& [timer, deadline] : m_deadlines) {
        // The strict comparison keeps the timer met first when two deadlines are equal.
        if (!next || deadline < next->second)
            next = std::make_pair(timer, deadline);
    }
    return next;
}
