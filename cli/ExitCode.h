#pragma once

// The exit codes of tempmon-cli, documented in its manual page and docs/cli.md.
enum ExitCode : int {
    kExitOk = 0,
    kExitFailure =
        1,          // anything else: a file or the output that cannot be written, a store that cannot be used
    kExitUsage = 2, // bad arguments
    kExitNoReader = 3,     // no reader answered or the reader was lost (or no network device, for the
                           // device search)
    kExitNoTag = 4,        // the reader answered but no tag did
    kExitReaderError = 5,  // the link failed with a library status code
    kExitSignalBase = 128, // ended by a signal: 128 plus its number (130 for Ctrl-C), see Interrupt.h
};
