#include "App.h"

#include "CMainFrame.h"

#include <pango/pangocairo.h>
#include <wx/log.h>

wxIMPLEMENT_APP(app);

// The text library reads the font configuration on a thread of its own once its font map exists. Made
// here, before the toolkit connects to the display, the map has that done by the first text of the window
// instead of making it wait.
app::app() {
    pango_cairo_font_map_get_default();
}

bool app::OnInit() {
    wxLogDebug("Application Started");
    auto* frame = new CMainFrame(nullptr);
    frame->Show(true);
    return true;
}

int app::OnExit() {
    return 0;
}
