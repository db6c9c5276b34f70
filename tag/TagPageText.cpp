/*
 * Thin wrappers over wx calls that convert 8-bit text for a control, repaint a window or block the
 * calling thread for a given time.
 */
#include "TagPageText.h"

#include "PaintNow.h"
#include "TextConv.h"

#include <wx/utils.h>

namespace TagPageText {

void RepaintNow(wxWindow* window) {
    PaintNow(window);
}

void PutText(wxTextCtrl* control, const char* text) {
    control->SetValue(FromAnsi(text));
}

void ClearAndPutText(wxTextCtrl* control, const char* text) {
    control->Clear();
    control->SetValue(FromAnsi(text));
}

void Wait(int milliseconds) {
    wxMilliSleep(static_cast<unsigned long>(milliseconds));
}

} // namespace TagPageText
