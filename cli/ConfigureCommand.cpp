// configure: "Configure Tag", preparing the tag for batteryless measurement; its texts are the results.
#include "Commands.h"

#include "ExitCode.h"
#include "Interrupt.h"
#include "Session.h"
#include "TagConfiguration.h"
#include "TagPrinters.h"

int RunConfigure(const GlobalOptions& options, Output& output) {
    Session session(output, options.verbose ? ConsoleMode::Stderr : ConsoleMode::Off);
    if (const int code = session.Connect(options.port); code != kExitOk) {
        return code;
    }
    MonitorResults results;
    MeasurementPrinter printer(session.reader(), output, true);
    // False can mean a signal as well as a failure, so Interrupted is asked first: a run stopped
    // by Ctrl-C then ends with 130, not with the code of a failed tag operation.
    if (!TagConfiguration(session.reader(), results, printer).Run()) {
        if (Interrupted()) {
            return InterruptExitCode();
        }
        // The printer was handed to the run, so its snapshot is where the failure's text and
        // status are found afterwards.
        const StatusSnapshot& failed = printer.snapshot();
        return session.FailTagOperation(failed.text(), failed.status(), failed.statusText(),
                                        failed.malformed());
    }
    return kExitOk;
}
