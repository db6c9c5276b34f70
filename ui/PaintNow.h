#pragma once
// Puts a window's current contents on the screen before the caller blocks the GUI thread.

#include <wx/window.h>

// Lays out and draws the whole top-level window of window now, straight to the display, without running
// the event loop, so no timer, input or other handler can run meanwhile. Refresh() and Update() are not
// enough under GTK 3: the toolkit lays out only from its frame clock, which runs in the event loop, and
// Update() paints nothing while the window's updates are held back. Gauges and texts would keep showing
// an earlier step.
void PaintNow(wxWindow* window);
