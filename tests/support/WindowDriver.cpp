/*
 * Drives wxWidgets controls from inside the process: a click or menu command is built as an event
 * and processed by the target's handlers before the call returns, without pointer or event queue.
 * Waiting is polling: RunUntil alternates a predicate with pumping the event loop, and RunFor and
 * SaveScreenshot rest on it. All of it belongs on the GUI thread.
 */
#include "WindowDriver.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <cstdint>
#include <gtk/gtk.h>

namespace {
constexpr int kSettleMilliseconds = 200;
} // namespace

namespace WindowDriver {

wxButton* FindButton(wxWindow* window, const wxString& label) {
    for (wxWindow* child : window->GetChildren()) {
        // GetLabel returns any "&" mnemonic too, so label has to contain it to match.
        if (auto* button = dynamic_cast<wxButton*>(child); button != nullptr && button->GetLabel() == label)
            return button;
        if (wxButton* found = FindButton(child, label))
            return found;
    }
    return nullptr;
}

void Click(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Check and ToggleTool change only the shown state and send no event, so the command event below
// is what reaches the handlers.
void Command(wxFrame* frame, int id, bool checked) {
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

bool RunUntil(const std::function<bool()>& done, int timeoutMs, int pollMicroseconds) {
    wxStopWatch watch;
    while (!done()) {
        // Asks once more after the deadline, since the last pump may have fulfilled the condition.
        if (watch.Time() > timeoutMs)
            return done();
        wxTheApp->Yield(true);
        wxMicroSleep(pollMicroseconds);
    }
    return true;
}

void RunFor(int milliseconds) {
    RunUntil([] { return false; }, milliseconds);
}

bool SaveScreenshot(wxWindow* window, const wxString& path) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    window->Refresh();
    window->Update();
    RunFor(kSettleMilliseconds);
    // Drawn off screen by the toolkit itself, so windows of other programs on the display cannot get in.
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (width <= 0 || height <= 0)
        return false;
    // RGB24 holds each pixel in a native-endian 32-bit word with red in bits 16-23; rows lie
    // stride bytes apart, which may exceed width * 4.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cairo = cairo_create(surface);
    gtk_widget_draw(widget, cairo);
    cairo_destroy(cairo);
    // Cairo requires the flush before the pixels are read directly.
    cairo_surface_flush(surface);

    wxImage image(width, height);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, (row[x] >> 16) & 0xFF, (row[x] >> 8) & 0xFF, row[x] & 0xFF);
    }
    cairo_surface_destroy(surface);
    return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

} // namespace WindowDriver
