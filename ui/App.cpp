#include "App.h"

#include "CMainFrame.h"

#include <fontconfig/fontconfig.h>
#include <wx/log.h>

wxIMPLEMENT_APP(app);

// The font configuration and its cache are read once per process, on first text; a bare window never
// needs them. Read on the side while the toolkit connects to the display, they cost the main window's
// first appearance nothing.
app::app() : m_fontWarmUp([] { FcInit(); }) {}

app::~app() {
    JoinFontWarmUp();
}

void app::JoinFontWarmUp() {
    if (m_fontWarmUp.joinable())
        m_fontWarmUp.join();
}

bool app::OnInit() {
    wxLogDebug("Application Started");
    JoinFontWarmUp();
    auto* frame = new CMainFrame(nullptr);
    frame->Show(true);
    return true;
}

int app::OnExit() {
    return 0;
}
