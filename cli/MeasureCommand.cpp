// measure: the batteryless measurement, once or as a series, on one reader or on several at once (a
// thread for each); the run opens the history for every reader first, and at the end gives what still
// waits its last chance to be stored and published and picks the run's exit code.
#include "Commands.h"

#include "ExitCode.h"
#include "Interrupt.h"
#include "MeasureSeries.h"
#include "MeasurementLines.h"
#include "MeasurementStore.h"
#include "Publishing.h"

#include <memory>
#include <thread>
#include <vector>

namespace {

// The last attempt to store what waits may wait this long for another program's commit.
constexpr int kFinalBusyTimeoutMs = 3000;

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
            PublishLate(publishing, reader->port, last);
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
