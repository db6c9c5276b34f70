#include "App.h"

#include "CMainFrame.h"

#include <wx/log.h>

wxIMPLEMENT_APP(app);

bool app::OnInit() {
    wxLogDebug("Application Started");
    auto* frame = new CMainFrame(nullptr);
    frame->Show(true);
    return true;
}

int app::OnExit() {
    return 0;
}
