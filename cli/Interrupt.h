#pragma once

class CReader;

// Ctrl-C (SIGINT) and SIGTERM end a run after the current exchange: the handler marks the run
// interrupted and asks the reader session to send no further try; the run then switches the field off
// and closes the link itself.
void InstallInterruptHandler();
bool Interrupted();
// The session whose tag commands an interrupt stops; null for none.
void SetInterruptTarget(CReader* reader);
// Lets the session send again after an interrupt, for switching the field off and disconnecting.
void ResumeAfterInterrupt(CReader& reader);
// Sleeps for the time unless an interrupt comes first; false when it did.
bool WaitUnlessInterrupted(int milliseconds);
