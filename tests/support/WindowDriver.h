#pragma once
// Drives the windows the way a user would, for the tour program and the window tests:
// find controls by their label, click them, wait while the event loop runs, take screenshots.

#include <functional>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/toplevel.h>

namespace WindowDriver {

// The first button below window (depth first) whose label is label, or null.
wxButton* FindButton(wxWindow* window, const wxString& label);
// Sends the click event of a button, as a mouse click on it would.
void Click(wxButton* button);
// Sends the menu command of a menu item or tool id to a frame, as a click on it would; a check item
// or check tool is flipped first, as the toolkit does before it reports the click.
void Command(wxFrame* frame, int id, bool checked = false);
// Runs the event loop until done() holds or timeoutMs passes; returns done().
bool RunUntil(const std::function<bool()>& done, int timeoutMs, int pollMicroseconds = 10000);
// Runs the event loop for the given time.
void RunFor(int milliseconds);
// The shown top-level window of type T, or null.
template <typename T> T* FindTopLevel() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* found = dynamic_cast<T*>(window); found != nullptr && found->IsShown())
            return found;
    }
    return nullptr;
}
// Saves what the screen shows of window as a PNG file; false when it could not be saved.
bool SaveScreenshot(wxWindow* window, const wxString& path);

} // namespace WindowDriver
