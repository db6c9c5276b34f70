#pragma once
// Small helpers the tag operations of the main window share: status texts written into page controls and
// the immediate repaint that keeps them visible while the GUI thread waits for the reader.

#include <wx/textctrl.h>
#include <wx/window.h>

namespace TagPageText {

// Paints the window now; the handler blocks the event loop for the next exchange.
void RepaintNow(wxWindow* window);
// Replaces the text of a control with an 8-bit (Windows-1252) text.
void PutText(wxTextCtrl* control, const char* text);
// Clears the control, then puts the text in (the results box is always cleared first).
void ClearAndPutText(wxTextCtrl* control, const char* text);
// Blocking wait of the GUI thread, as the tag needs it (power-up, load time gaps).
void Wait(int milliseconds);

} // namespace TagPageText
