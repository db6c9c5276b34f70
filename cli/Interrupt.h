#pragma once

#include <csignal>

class CReader;

#ifndef SIGPIPE
// Windows raises no SIGPIPE (a write to a closed pipe just fails); the number keeps the exit codes alike.
#define SIGPIPE 13
#endif

// Ctrl-C (SIGINT), SIGTERM, SIGHUP and SIGPIPE end a run after the current exchange: the handler marks
// the run interrupted and asks the reader session to send no further try; the run then switches the
// field off and says goodbye to the reader with one short try each, and closes the link. A second
// signal (other than SIGPIPE, which only a write to a closed pipe raises) ends the process at once.
// SIGHUP that is ignored at start (nohup) stays ignored.
void InstallInterruptHandler();
bool Interrupted();
// 128 plus the number of the signal that interrupted the run, as shells report a signal: 130 for
// SIGINT, 143 for SIGTERM, 129 for SIGHUP, 141 for SIGPIPE.
int InterruptExitCode();
// The sessions whose tag commands an interrupt stops: one for each reader of the run.
void AddInterruptTarget(CReader* reader);
void RemoveInterruptTarget(CReader* reader);
// Sleeps for the time unless an interrupt comes first; false when it did.
bool WaitUnlessInterrupted(int milliseconds);
