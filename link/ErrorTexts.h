// Library-level status texts: what the exported functions put into errtxt.
#ifndef DRAVLINK_ERRORTEXTS_H
#define DRAVLINK_ERRORTEXTS_H

// Copies the text of code into errtxt and returns the code (0 for 114, 115 and 116).
int reportError(int code);
// Replaces the text of a replaceable code (cut to what errtxt holds); false when code has none.
bool replaceErrorText(int code, const char* text);

#endif
