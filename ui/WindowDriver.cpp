/*
 * Drives the program's windows from code, in the same thread. Click and Command hand an event
 * straight to the handlers and return when these are done, while RunUntil and RunFor keep the
 * event loop turning so that timers, painting and queued work go on. SaveScreenshot relies on that
 * to get a painted window.
 */
#include "WindowDriver.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

namespace {
constexpr int kPollMilliseconds = 10;
}

namespace WindowDriver {

// Searches depth first and wants the exact label; the first match wins, and null means none.
wxButton* FindButton(wxWindow* window, const wxString& label) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child); button != nullptr && button->GetLabel() == label)
            return button;
        if (wxButton* found = FindButton(child, label))
            return found;
    }
    return nullptr;
}

// Does not look at whether the button is enabled.
void Click(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void Command(wxFrame* frame, int id, bool checked) {
    // Checking an item or toggling a tool from code sends no event, so both are set first and the
    // handler then finds them agreeing with the event's value.
    if (wxMenuBar* menus = frame->GetMenuBar(); menus != nullptr) {
        if (wxMenuItem* item = menus->FindItem(id); item != nullptr && item->IsCheckable())
            item->Check(checked);
    }
    if (wxToolBar* tools = frame->GetToolBar(); tools != nullptr) {
        if (wxToolBarToolBase* tool = tools->FindById(id); tool != nullptr && tool->CanBeToggled())
            tools->ToggleTool(id, checked);
    }
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    event.SetInt(checked ? 1 : 0);
    frame->GetEventHandler()->ProcessEvent(event);
}

bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    wxStopWatch watch;
    while (!done()) {
        // One last look, in case the condition came true during the final wait.
        if (watch.Time() > timeoutMs)
            return done();
        // True makes a nested yield return quietly instead of raising an assertion.
        wxTheApp->Yield(true);
        wxMilliSleep(kPollMilliseconds);
    }
    return true;
}

void RunFor(int milliseconds) {
    RunUntil([] { return false; }, milliseconds);
}

bool SaveScreenshot(wxWindow* window, const wxString& path) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    // The pixels are copied from the screen, so whatever covers the window would be in the
    // picture.
    window->Raise();
    window->Refresh();
    window->Update();
    RunFor(200);
    const wxRect rect = window->GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height, 24);
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    // The bitmap must be released from the context before it is saved.
    memory.SelectObject(wxNullBitmap);
    return bitmap.SaveFile(path, wxBITMAP_TYPE_PNG);
}

} // namespace WindowDriver
