#pragma once

// The series (or single measurement) of one reader in a measurement run, and what the run's readers share;
// a run of several readers runs one series on a thread of its own for each.
#include "Commands.h"
#include "ExitCode.h"
#include "Publishing.h"
#include "StoreBacklog.h"
#include "StoringReport.h"

#include <string>
#include <utility>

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

// The series (or single measurement) of one reader, from connecting to letting it go. Returns the reader's
// exit code; the run's storing and publishing end after it.
int MeasureOn(MeasureRun& run, MeasuredReader& measured);
