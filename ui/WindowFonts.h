#pragma once
// The few fonts the windows use, built in one place so every window gets the same face and sizes.
// The face is always the desktop's own: a face asked for by name is replaced by whatever the machine
// has, often a wider one, and fields sized for the named face then clip their text.

#include <wx/font.h>
#include <wx/string.h>
#include <wx/textctrl.h>

#include <vector>

// The desktop's font at its normal size, regular weight: the font of frames, panels and dialogs.
wxFont WindowFont();
// The desktop's face at the given size, bold or regular.
wxFont LabelFont(int points, bool bold);
// A fixed-pitch font without a face name (console, results, history).
wxFont TeletypeFont(int points, bool bold = false, bool underlined = false);
// Grows a one-line field (never shrinks it) so that each of the texts shows whole in the field's font:
// the text plus the field's own padding and border, as the toolkit's theme draws them.
void FitFieldToTexts(wxTextCtrl* field, const std::vector<wxString>& texts);
