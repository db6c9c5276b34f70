// The tag operations of the main window's pages, driven from the command line: inventory, "Configure Tag"
// and the batteryless measurement. The operation classes of tag/ do the work; these views only print.
#include "Commands.h"

#include "ExitCode.h"
#include "Interrupt.h"
#include "InventoryOperation.h"
#include "IsoTime.h"
#include "MeasurementCycle.h"
#include "MeasurementOperation.h"
#include "MeasurementStore.h"
#include "MeasurementTiming.h"
#include "Publishing.h"
#include "Session.h"
#include "ShownText.h"
#include "StoreBacklog.h"
#include "TagConfiguration.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kInventoryDelayMs = 100; // from the field-on command to the first inventory, as the window
// The last attempt to store what waits may wait this long for another program's commit.
constexpr int kFinalBusyTimeoutMs = 3000;

int Milliseconds(double seconds) {
    return static_cast<int>(std::lround(seconds * 1000.0));
}

// "1.5", "3"
std::string Seconds(int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", milliseconds / 1000.0);
    return text;
}

std::string WithoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// Remembers the library's status and text of the last exchange whenever an operation shows a text, so
// that an error text keeps them from before the operation goes on (switching the field off).
class StatusSnapshot {
public:
    explicit StatusSnapshot(CReader& reader) : m_reader(reader) {}
    void Take(const std::string& text) {
        m_text = text;
        m_status = m_reader.LinkStatus();
        m_statusText = LinkStatusText();
        m_malformed = m_reader.AnswerMalformed();
    }
    const std::string& text() const { return m_text; }
    int status() const { return m_status; }
    const std::string& statusText() const { return m_statusText; }
    bool malformed() const { return m_malformed; }

private:
    CReader& m_reader;
    std::string m_text;
    int m_status = 0;
    std::string m_statusText;
    bool m_malformed = false;
};

class InventoryPrinter : public InventoryPageView {
public:
    explicit InventoryPrinter(Output& output) : m_output(output) {}
    void ClearInventory() override {}
    void ShowUidText(const std::string& text) override { m_output.Progress(text); }
    void SetInventoryGauge(int) override {}
    void ShowInventory(const InventoryResult&) override {}

private:
    Output& m_output;
};

// The measurement page: configuration texts as results, measurement texts as progress.
class MeasurementPrinter : public MeasurementPageView {
public:
    MeasurementPrinter(CReader& reader, Output& output, bool statusAsResults)
        : m_snapshot(reader), m_output(output), m_statusAsResults(statusAsResults) {}

    void ShowStatus(const std::string& text) override { Show(text); }
    void ShowTemperature(const std::string&) override {}
    void ShowResultsText(const std::string& text) override { Show(text); }
    void FieldSwitched(bool) override {}
    void MeasurementStarted() override { m_started = std::chrono::steady_clock::now(); }
    void MeasurementRead(const MeasurementResult&) override {}

    const StatusSnapshot& snapshot() const { return m_snapshot; }
    std::chrono::steady_clock::time_point started() const { return m_started; }

private:
    void Show(const std::string& text) {
        if (text.empty()) {
            return;
        }
        m_snapshot.Take(text);
        const std::string shown = ReaderTextAsUtf8(text);
        if (m_statusAsResults) {
            m_output.Record("status", {{"text", shown}}, shown);
        } else {
            m_output.Progress(shown);
        }
    }

    StatusSnapshot m_snapshot;
    Output& m_output;
    bool m_statusAsResults;
    std::chrono::steady_clock::time_point m_started;
};

// A watched inventory's lines begin with their time, as a series of measurements' do.
// With several readers, the time is followed by the port.
void PrintInventory(Output& output, const Session& session, const InventoryResult& result,
                    RunPublishing& publishing, bool timed = false, bool several = false) {
    const std::string time = (timed ? IsoTime::Local(std::time(nullptr)) + "  " : std::string()) +
                             (several ? session.port() + "  " : std::string());
    if (!result.found) {
        output.Record("inventory", {{"port", session.port()}, {"found", false}}, time + "Not Found");
        return;
    }
    const std::string uid = ReaderTextAsUtf8(WithoutBlanks(result.fields.uid));
    const std::string afi = ReaderTextAsUtf8(result.fields.afi);
    const std::string dsfid = ReaderTextAsUtf8(result.fields.dsfid);
    const nlohmann::json fields = {
        {"port", session.port()}, {"found", true}, {"uid", uid}, {"afi", afi}, {"dsfid", dsfid}};
    output.Record("inventory", fields, time + "UID " + uid + "  AFI " + afi + "  DSFID " + dsfid);
    if (publishing.Enabled()) {
        nlohmann::json message = {{"event", "inventory"}, {"time", IsoTime::Local(std::time(nullptr))}};
        message.update(fields);
        publishing.Inventory(uid, message);
        publishing.Report();
    }
}

// The measurement's JSON Lines fields, which are also its published message.
nlohmann::json MeasurementFields(const std::string& port, const MeasurementRecord& record, int index) {
    nlohmann::json fields = {{"port", port},
                             {"index", index},
                             {"uid", record.tagUid},
                             {"load_time_ms", record.loadTimeMs},
                             {"temperature_c", nullptr},
                             {"raw_sample", nullptr},
                             {"failure", nullptr},
                             {"record_id", record.id == 0 ? nlohmann::json() : nlohmann::json(record.id)}};
    if (record.celsius) {
        fields["temperature_c"] = *record.celsius;
        fields["raw_sample"] = *record.rawSample;
    } else {
        fields["failure"] = record.failure;
    }
    return fields;
}

// `port` is named after the time when the run has several readers.
void PrintMeasurement(Output& output, const MeasurementRecord& record, const nlohmann::json& fields,
                      const std::string& port) {
    const std::string time = port.empty() ? record.time : record.time + "  " + port;
    char text[256];
    if (record.celsius) {
        std::snprintf(text, sizeof text, "%s  %6.2f \u00b0C  %s", time.c_str(), *record.celsius,
                      record.tagUid.c_str());
    } else {
        std::snprintf(text, sizeof text, "%s  %s  %s", time.c_str(), record.failure.c_str(),
                      record.tagUid.c_str());
    }
    output.Record("measurement", fields, text);
}

// The published message: the JSON Lines object, dated by the measurement.
nlohmann::json PublishedMeasurement(const MeasurementRecord& record, const nlohmann::json& fields) {
    nlohmann::json message = {{"event", "measurement"}, {"time", record.time}};
    message.update(fields);
    return message;
}

// Tells what storing the measurements does when the history file cannot take them for a while: when
// it falls behind, when records are given up past the bound, and when it caught up, with the record id of
// each measurement written late (its own line showed a null record_id); at the end what is lost.
class StoringReport {
public:
    StoringReport(Output& output, const StoreBacklog& backlog) : m_output(output), m_backlog(backlog) {}

    // With several readers, each reader's notices name its port.
    void NameReader(const std::string& port) { m_port = port; }

    // Before the measurement's own line: that storing fell behind, that records are being given up.
    void Before(const StoreBacklog::Outcome& outcome) {
        if (!outcome.status) {
            m_lastFailure = outcome.status.Message();
        }
        if (outcome.dropped > 0 && !m_dropping) {
            m_dropping = true;
            Tell("store_dropping", {{"capacity", m_backlog.Capacity()}, {"lost", m_backlog.Lost()}},
                 "more than " + std::to_string(m_backlog.Capacity()) +
                     " measurements wait to be stored: from now on the oldest waiting one is lost "
                     "for each new one");
        }
        if (outcome.fellBehind) {
            const std::string& why = outcome.status.Message();
            Tell("store_behind", {{"message", why}, {"waiting", m_backlog.Waiting()}},
                 "storing is behind: " + why +
                     "; the measurements wait in memory and are stored at the next chance");
        }
    }

    // After it: the earlier records this attempt wrote, and once nothing waits, their ids.
    void After(const StoreBacklog::Outcome& outcome) {
        for (const StoreBacklog::Late& late : outcome.late) {
            m_late.push_back({{"index", late.key}, {"record_id", late.record.id}});
        }
        if (outcome.caughtUp) {
            Tell("store_caught_up", {{"file", m_backlog.Path()}, {"stored", m_late}},
                 "storing caught up: " + std::to_string(m_late.size()) +
                     (m_late.size() == 1 ? " measurement" : " measurements") + " stored late in " +
                     m_backlog.Path());
            m_late = nlohmann::json::array();
            m_dropping = false;
        }
    }

    // After the last attempt: what is lost, and the exit code (1 unless the run already failed).
    int Finish(int exitCode) {
        const size_t lost = m_backlog.Waiting() + m_backlog.Lost();
        if (lost == 0) {
            return exitCode;
        }
        const std::string text = std::to_string(lost) + (lost == 1 ? " measurement" : " measurements") +
                                 " could not be stored in " + m_backlog.Path() + " and " +
                                 (lost == 1 ? "is" : "are") + " lost" +
                                 (m_lastFailure.empty() ? std::string() : " (" + m_lastFailure + ")");
        nlohmann::json details = {
            {"lost", lost}, {"lost_indexes", m_backlog.WaitingKeys()}, {"stored", m_late}};
        const int code = exitCode == kExitOk || exitCode > kExitSignalBase ? kExitFailure : exitCode;
        if (!m_port.empty()) {
            details["port"] = m_port;
        }
        return m_output.Fail(code, m_port.empty() ? text : m_port + ": " + text, std::move(details));
    }

private:
    void Tell(const char* event, nlohmann::json fields, const std::string& text) {
        if (m_port.empty()) {
            m_output.Notice(event, std::move(fields), text);
            return;
        }
        fields["port"] = m_port;
        m_output.Notice(event, std::move(fields), m_port + ": " + text);
    }

    Output& m_output;
    const StoreBacklog& m_backlog;
    nlohmann::json m_late = nlohmann::json::array(); // written late since storing fell behind
    bool m_dropping = false;
    std::string m_lastFailure;
    std::string m_port;
};

// The end of a series: how many measurements, how many failed, and the temperatures' range and mean.
// With several readers, each reader's summary names its port.
void TellSummary(Session& session, const MeasurementCycle::Tally& tally, bool several) {
    auto hundredths = [](double value) { return std::round(value * 100.0) / 100.0; };
    nlohmann::json fields = {{"measurements", tally.measurements},
                             {"failed", tally.failed},
                             {"min_c", nullptr},
                             {"max_c", nullptr},
                             {"mean_c", nullptr}};
    if (several) {
        fields["port"] = session.port();
    }
    std::string text = std::string(several ? "series on " + session.port() + ": " : "series: ") +
                       std::to_string(tally.measurements) +
                       (tally.measurements == 1 ? " measurement, " : " measurements, ") +
                       std::to_string(tally.failed) + " failed";
    if (tally.measured > 0) {
        fields["min_c"] = hundredths(tally.min);
        fields["max_c"] = hundredths(tally.max);
        fields["mean_c"] = hundredths(tally.Mean());
        char range[128];
        std::snprintf(range, sizeof range, "; min %.2f \u00b0C, max %.2f \u00b0C, mean %.2f \u00b0C",
                      tally.min, tally.max, tally.Mean());
        text += range;
    }
    session.Tell("summary", fields, text);
}

// One try to open a lost reader again by the name it was connected on; says so when it is back.
bool ReopenReader(Session& session) {
    if (!session.reader().Reconnect()) {
        return false;
    }
    session.TellReaderBack();
    return true;
}

} // namespace

namespace {

// One reader's inventory, once or watched, from connecting to letting it go; the run's publishing ends
// after it. Returns the reader's exit code.
int InventoryOn(const GlobalOptions& options, const InventoryOptions& inventory, Output& output,
                RunPublishing& publishing, const std::string& port, bool several) {
    Session session(output, options.verbose ? ConsoleMode::Stderr : ConsoleMode::Off);
    if (several) {
        session.NamePortInLines();
    }
    if (const int code = session.Connect(port); code != kExitOk) {
        return code;
    }
    CReader& reader = session.reader();
    InventoryPrinter printer(output);
    InventoryOperation operation(reader, printer);
    operation.SwitchFieldOn();
    WaitUnlessInterrupted(kInventoryDelayMs);
    const bool watch = inventory.watchSeconds > 0;
    const int periodMs = Milliseconds(inventory.watchSeconds);
    if (watch) {
        session.TellRetries();
    }
    bool lost = false;
    do {
        const auto tick = std::chrono::steady_clock::now();
        // A lost reader is looked for again by its name once a period, and set up as at the start.
        if (lost && ReopenReader(session)) {
            lost = false;
            operation.SwitchFieldOn();
            WaitUnlessInterrupted(kInventoryDelayMs);
        }
        if (!lost) {
            const InventoryResult result = operation.Run(watch);
            if (Interrupted()) {
                break; // the tick was cut short: it found nothing worth a line
            }
            const bool malformed = !result.found && reader.AnswerMalformed();
            if (!watch) {
                if (result.found) {
                    PrintInventory(output, session, result, publishing);
                    return kExitOk;
                }
                // A reader that is gone, or that answered with a broken UID, has not shown that no tag is
                // there.
                if (!result.readerLost && !malformed) {
                    PrintInventory(output, session, result, publishing);
                }
                return session.FailTagOperation("inventory", reader.LinkStatus(), LinkStatusText(),
                                                malformed);
            }
            if (result.readerLost) {
                lost = true;
                session.TellReaderLost(periodMs);
            } else {
                PrintInventory(output, session, result, publishing, true, several);
                if (output.Failed()) {
                    break; // nobody gets the lines: the field goes off below
                }
            }
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tick);
        WaitUnlessInterrupted(std::max(0, periodMs - static_cast<int>(elapsed.count())));
    } while (!Interrupted());
    // The window leaves the field on after an inventory; a run that ends switches it off (after a signal
    // the session does, quickly).
    if (Interrupted()) {
        return InterruptExitCode();
    }
    session.reader().RfOff();
    return kExitFailure; // the output failed: Output::Close says why
}

} // namespace

int RunInventory(const GlobalOptions& options, const InventoryOptions& inventory, Output& output) {
    RunPublishing publishing(output);
    if (const int code = publishing.Prepare(inventory.publish); code != kExitOk) {
        return code;
    }
    if (const int code = publishing.Start(std::string()); code != kExitOk) {
        return code;
    }
    int exitCode = kExitOk;
    if (options.ports.size() <= 1) {
        exitCode = InventoryOn(options, inventory, output, publishing, options.port, false);
    } else {
        // A watch of several readers: one thread for each, so that a lost one does not hold up the others.
        output.SuppressProgress();
        std::vector<int> codes(options.ports.size(), kExitOk);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < options.ports.size(); ++i) {
            threads.emplace_back([&, i] {
                codes[i] = InventoryOn(options, inventory, output, publishing, options.ports[i], true);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // As for measure: a signal's code, else the first reader's that did not end well.
        for (const int code : codes) {
            if (exitCode == kExitOk || (code > kExitSignalBase && exitCode <= kExitSignalBase)) {
                exitCode = code;
            }
        }
    }
    const int published = publishing.Finish(Interrupted() ? RunPublishing::kInterruptedFinishWaitMs
                                                          : RunPublishing::kFinishWaitMs);
    return exitCode == kExitOk ? published : exitCode;
}

int RunConfigure(const GlobalOptions& options, Output& output) {
    Session session(output, options.verbose ? ConsoleMode::Stderr : ConsoleMode::Off);
    if (const int code = session.Connect(options.port); code != kExitOk) {
        return code;
    }
    MonitorResults results;
    MeasurementPrinter printer(session.reader(), output, true);
    if (!TagConfiguration(session.reader(), results, printer).Run()) {
        if (Interrupted()) {
            return InterruptExitCode();
        }
        const StatusSnapshot& failed = printer.snapshot();
        return session.FailTagOperation(failed.text(), failed.status(), failed.statusText(),
                                        failed.malformed());
    }
    return kExitOk;
}

namespace {

// One reader of a measurement run: its port, its own history session (a store connection of its own on
// the run's history file) and what storing its measurements says.
struct MeasuredReader {
    explicit MeasuredReader(Output& output, std::string name)
        : port(std::move(name)), storing(output, backlog) {}
    std::string port; // as given; once connected, the port that answered
    StoreBacklog backlog;
    StoringReport storing;
    int exitCode = kExitOk;
};

// What the readers of one run share: the options, the output and the one publishing of the run.
struct MeasureRun {
    const GlobalOptions& options;
    const MeasureOptions& measure;
    Output& output;
    RunPublishing& publishing;
    bool storingWanted;
    bool several; // more than one reader: lines name their port
};

// Records written late are published once they have their id.
void PublishLate(MeasureRun& run, const std::string& port, const StoreBacklog::Outcome& outcome) {
    for (const StoreBacklog::Late& late : outcome.late) {
        const int index = static_cast<int>(late.key);
        run.publishing.Measurement(
            late.record, PublishedMeasurement(late.record, MeasurementFields(port, late.record, index)));
    }
}

// The series (or single measurement) of one reader, from connecting to letting it go. Returns the reader's
// exit code; the run's storing and publishing end after it.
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
        PublishLate(run, session.port(), stored);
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

} // namespace

int RunMeasure(const GlobalOptions& options, const MeasureOptions& measure, Output& output) {
    RunPublishing publishing(output);
    if (const int code = publishing.Prepare(measure.publish); code != kExitOk) {
        return code;
    }
    const std::vector<std::string> ports =
        options.ports.size() > 1 ? options.ports : std::vector<std::string>{options.port};
    MeasureRun run{options, measure, output, publishing, !measure.noStore, ports.size() > 1};
    if (run.several) {
        output.SuppressProgress();
    }
    std::vector<std::unique_ptr<MeasuredReader>> readers;
    const std::string path = measure.store.empty() ? MeasurementStore::DefaultPath() : measure.store;
    // Each reader stores through a connection of its own, as a session of its own; the file's own locking
    // lets them take turns. The file is opened here, one reader after the other, before any reader runs.
    for (const std::string& port : ports) {
        readers.push_back(std::make_unique<MeasuredReader>(output, port));
        if (run.several) {
            readers.back()->storing.NameReader(port);
        }
        StoreBacklog& backlog = readers.back()->backlog;
        backlog.Store().SetProgram("cli");
        if (!measure.session.empty()) {
            if (const DataStatus named = backlog.Store().NameSession(measure.session); !named) {
                return output.Fail(kExitUsage, "--session: " + named.Message());
            }
        }
        if (run.storingWanted) {
            // A file that is busy or on a full disk now may take the records later; any other is refused.
            if (const DataStatus opened = backlog.Open(path); !opened && !StoreBacklog::MayPass(opened)) {
                return output.Fail(kExitFailure, opened.Message() + " (--no-store measures without storing)");
            }
        }
    }
    if (const int code = publishing.Start(run.storingWanted ? path : std::string()); code != kExitOk) {
        return code;
    }
    // A stored measurement gets its publish mark in the same transaction, dated and numbered as its line.
    if (const std::string destination = publishing.HistoryDestination(); !destination.empty()) {
        for (const std::unique_ptr<MeasuredReader>& reader : readers) {
            const std::string& port = reader->port;
            reader->backlog.MarkForPublishing(
                destination, [&port](const MeasurementRecord& stored, int64_t key) {
                    const int index = static_cast<int>(key);
                    return RunPublishing::MeasurementEntry(
                        stored, PublishedMeasurement(stored, MeasurementFields(port, stored, index)));
                });
        }
    }
    if (!run.several) {
        readers.front()->exitCode = MeasureOn(run, *readers.front());
    } else {
        // One thread for each reader: one that is lost or fails does not hold up the others.
        std::vector<std::thread> threads;
        for (const std::unique_ptr<MeasuredReader>& reader : readers) {
            threads.emplace_back([&run, &reader] { reader->exitCode = MeasureOn(run, *reader); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    // The last chance for what waits: a longer wait for another program's commit, unless interrupted.
    for (const std::unique_ptr<MeasuredReader>& reader : readers) {
        if (run.storingWanted && reader->backlog.Waiting() > 0) {
            reader->backlog.SetBusyTimeout(Interrupted() ? MeasurementStore::kDefaultBusyTimeoutMs
                                                         : kFinalBusyTimeoutMs);
            const StoreBacklog::Outcome last = reader->backlog.Flush();
            reader->storing.Before(last);
            reader->storing.After(last);
            PublishLate(run, reader->port, last);
        }
    }
    // Then publishing gets its chance (shorter after Ctrl-C): what the broker has not acknowledged by then
    // waits in the history for the next run.
    const int published = publishing.Finish(Interrupted() ? RunPublishing::kInterruptedFinishWaitMs
                                                          : RunPublishing::kFinishWaitMs);
    // A run ended by a signal says so; else its exit code is that of the first reader (in the order of
    // --port) whose series did not end well.
    int exitCode = kExitOk;
    for (const std::unique_ptr<MeasuredReader>& reader : readers) {
        const int code = reader->storing.Finish(reader->exitCode);
        if (exitCode == kExitOk || (code > kExitSignalBase && exitCode <= kExitSignalBase)) {
            exitCode = code;
        }
    }
    return exitCode == kExitOk ? published : exitCode;
}
