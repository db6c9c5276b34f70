#include "MeasureSeries.h"

#include "ExitCode.h"
#include "Interrupt.h"
#include "IsoTime.h"
#include "MeasurementCycle.h"
#include "MeasurementLines.h"
#include "MeasurementTiming.h"
#include "Session.h"
#include "TagPrinters.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

namespace {

// "1.5", "3"
std::string Seconds(int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", milliseconds / 1000.0);
    return text;
}

} // namespace

int MeasureOn(MeasureRun& run, MeasuredReader& measured) {
    Output& output = run.output;
    const MeasureOptions& measure = run.measure;
    RunPublishing& publishing = run.publishing;
    StoreBacklog& backlog = measured.backlog;
    StoringReport& storing = measured.storing;
    const bool storingWanted = run.storingWanted;

    Session session(output, run.options.verbose ? ConsoleMode::Stderr : ConsoleMode::Off);
    if (run.several) {
        session.NamePortInLines();
    }
    if (const int code = session.Connect(measured.port); code != kExitOk) {
        return code;
    }
    measured.port = session.port();
    CReader& reader = session.reader();
    MonitorResults results;
    MeasurementPrinter printer(reader, output, false);
    MeasurementOperation operation(reader, results, printer);
    const int loadTimeMs = Milliseconds(measure.loadSeconds);
    const int periodMs = Milliseconds(measure.everySeconds);
    const bool series = measure.count != 1;
    const std::string readerName = session.readerName();
    if (series) {
        session.TellRetries();
    }

    // The window's measurement cycle, its steps run here at once and its timers waited for.
    struct Steps : MeasurementCycle::Owner {
        void Run(MeasurementCycle::Step step, int) override { pending = step; }
        void NoReader() override {}
        std::optional<MeasurementCycle::Step> pending;
    } steps;
    DeadlineClock clock;
    MeasurementCycle cycle(clock, steps, MeasurementCycle::Rules{true});
    cycle.SetConnected(true);
    cycle.SetLoadTimeMs(loadTimeMs);
    cycle.SetPeriodMs(series ? periodMs : MeasurementTiming::kFallbackPeriodMs);
    cycle.SetContinuous(series);
    if (series && cycle.PeriodStretched()) {
        output.Warning(
            "--every " + Seconds(periodMs) + " is shorter than the load time (" + Seconds(loadTimeMs) +
            " s): each measurement starts when the previous one is read out, every load time plus readout" +
            (run.several ? " (" + measured.port + ")" : std::string()));
    }

    std::optional<int> ended; // the exit code of a single measurement that failed
    bool lost = false;
    int index = 0;
    // A measurement read out, or failed before: stored, published and printed. False when the run ends.
    auto report = [&](const MeasurementResult& result) {
        MeasurementRecord record = MeasurementRecord::Of(result, readerName, session.port());
        if (record.time.empty()) {
            record.time = IsoTime::Local(record.unixTime);
        }
        // A record that cannot be written now is printed with a null record_id; the caught-up notice
        // gives its id once it is written.
        StoreBacklog::Outcome stored;
        if (storingWanted) {
            stored = backlog.Store(record, index);
            record.id = stored.storedId;
            storing.Before(stored);
        }
        // Stored with its publish mark before its line is printed: a measurement that was shown stored is
        // one the next run publishes, even when this one is killed right after the line.
        const nlohmann::json fields = MeasurementFields(session.port(), record, index);
        PublishLate(publishing, session.port(), stored);
        publishing.Measurement(record, PublishedMeasurement(record, fields));
        PrintMeasurement(output, record, fields, run.several ? session.port() : std::string());
        storing.After(stored);
        publishing.Report();
        cycle.MeasurementRead(result);
        if (series && !lost && reader.IsLinkLost()) {
            lost = true;
            session.TellReaderLost(periodMs);
        }
        if (!series && record.Failed()) {
            const StatusSnapshot& failed = printer.snapshot();
            ended = result.completed
                        ? output.Fail(kExitFailure, "Bat Error: the tag logged no sample (load it longer)")
                        : session.FailTagOperation(failed.text(), failed.status(), failed.statusText(),
                                                   failed.malformed());
            return false;
        }
        // The measurement is stored, but nobody gets the lines: the field goes off below.
        return !output.Failed();
    };

    // As the window: "RF On", then Start, which powers the field and starts after a short delay.
    cycle.FieldButton();
    bool started = false;
    while (!Interrupted()) {
        if (const std::optional<MeasurementCycle::Step> step = std::exchange(steps.pending, std::nullopt)) {
            using Step = MeasurementCycle::Step;
            if (*step == Step::SwitchFieldOn) {
                operation.SwitchFieldOn();
                // A field that did not come on is no reason to stop here: the start powers it again, and
                // its failure (a lost reader too) is the measurement's.
                cycle.StepEnded(true);
                if (!started) {
                    started = true;
                    cycle.Start();
                }
            } else if (*step == Step::PowerField) {
                operation.PowerField();
                cycle.StepEnded(reader.FieldOn());
            } else if (*step == Step::StartCommand) {
                ++index;
                if (measure.count > 0 && index >= measure.count) {
                    cycle.SetContinuous(false); // the last of the series
                }
                // A lost reader is looked for again by its name once a period, and its field set as at
                // the start.
                if (lost && ReopenReader(session)) {
                    lost = false;
                    operation.SwitchFieldOn();
                    operation.PowerField();
                    WaitUnlessInterrupted(MeasurementOperation::kStartDelayMs);
                }
                if (!lost && operation.Start()) {
                    cycle.MeasurementStarted();
                    cycle.StepEnded(reader.FieldOn());
                    continue;
                }
                if (Interrupted()) {
                    break;
                }
                // Due while the reader is gone, or not started: a measurement that failed, kept as such in
                // the history.
                MeasurementResult result;
                result.time = std::time(nullptr);
                result.failure = lost || reader.IsLinkLost() ? MeasurementOperation::kReaderLostFailure
                                                             : printer.snapshot().text();
                if (!report(result)) {
                    break;
                }
                cycle.StepEnded(reader.FieldOn());
            } else if (*step == Step::StopAndRead) {
                const MeasurementResult result = operation.StopAndRead(loadTimeMs);
                if (Interrupted() && !result.completed) {
                    break; // cut short by the interrupt: no measurement to report
                }
                if (!report(result)) {
                    break;
                }
                cycle.StepEnded(reader.FieldOn());
            }
            continue;
        }
        const auto next = clock.Next();
        if (!next) {
            break; // the cycle has settled: the measurements are done
        }
        // The load time counts down on a terminal.
        for (auto now = std::chrono::steady_clock::now(); now < next->second && !Interrupted();
             now = std::chrono::steady_clock::now()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(next->second - now).count();
            if (next->first == MeasurementCycle::Timer::Stop) {
                output.Progress("Measuring... " + std::to_string((left + 999) / 1000) + " s left");
            }
            WaitUnlessInterrupted(static_cast<int>(std::min<long long>(left, 250)));
        }
        if (Interrupted()) {
            break; // interrupted while the tag measures or waits: the field goes off below
        }
        clock.Take(next->first);
        cycle.TimerExpired(next->first);
    }
    if (series && !(output.json() && output.Failed())) {
        TellSummary(session, cycle.SeriesTally(), run.several);
    }
    if (ended) {
        return *ended;
    }
    if (Interrupted()) {
        return InterruptExitCode(); // the session switches the field off, quickly
    }
    operation.SwitchFieldOff();
    if (output.Failed()) {
        return kExitFailure;
    }
    // A reader that is gone when its series ends: the series did not measure what it was asked to.
    if (lost) {
        return output.Fail(kExitNoReader, "the series on " + session.port() + " ended with its reader lost",
                           {{"port", session.port()}});
    }
    return kExitOk;
}
