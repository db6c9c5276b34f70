// inventory: the tag in the field once, or watched every few seconds on one reader or on several at once
// (a thread for each), with its lines published when asked.
#include "Commands.h"

#include "ExitCode.h"
#include "Interrupt.h"
#include "IsoTime.h"
#include "Publishing.h"
#include "ShownText.h"
#include "TagPrinters.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kInventoryDelayMs = 100; // from the field-on command to the first inventory, as the window

std::string WithoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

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
