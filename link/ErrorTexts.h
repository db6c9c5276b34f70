// Library-level status texts: what the exported functions put into errtxt.
#ifndef DRAVLINK_ERRORTEXTS_H
#define DRAVLINK_ERRORTEXTS_H

// Copies the text of code into errtxt and into the calling thread's own last text (what errTxt gives),
// and returns the code (0 for 114, 115 and 116).
int reportError(int code);
// As reportError, with the given text instead of the code's.
int reportErrorText(int code, const char* text);
// The calling thread's last status text: several threads that drive their own ports each read their own.
const char* threadStatusText();
// Replaces the text of a replaceable code (cut to what errtxt holds); false when code has none.
bool replaceErrorText(int code, const char* text);

#endif
