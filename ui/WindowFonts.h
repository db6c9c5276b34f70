#pragma once
// The few fonts the windows use, built in one place so every window gets the same face and sizes.

#include <wx/font.h>

// "Arial" at the normal system size, regular weight: the font of frames, panels and dialogs.
wxFont WindowFont();
// "Arial" at the given size, bold or regular.
wxFont ArialFont(int points, bool bold);
// A fixed-pitch font without a face name (console, results, history).
wxFont TeletypeFont(int points, bool bold = false, bool underlined = false);
