#include "App.h"

#include "CMainFrame.h"

#include "TempmonVersion.h"

#include <wx/log.h>
#ifdef __WXGTK__
#include <pango/pangocairo.h>
#endif

#include <cstdio>
#include <cstring>

wxIMPLEMENT_APP_NO_MAIN(app);

namespace {

constexpr const char* kUsage =
    "usage: tempmon [--help] [--version]\n"
    "The KTR4820 sensor tag evaluation program: a window that finds the reader (File > Connect Reader),\n"
    "inventories the tag, measures and reads its monitor results. It takes no other arguments besides the\n"
    "toolkit's own (such as --display=NAME). For scripts and unattended runs use tempmon-cli(1).\n";

// Writes an answer to standard output; a write that fails is said on standard error and exits 1.
int Answer(const char* text) {
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::perror("tempmon: standard output");
        return 1;
    }
    return 0;
}

} // namespace

// --help and --version are answered before the toolkit starts, so they work without a display.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return Answer(kUsage);
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            return Answer("tempmon " TEMPMON_VERSION "\n");
        }
    }
    return wxEntry(argc, argv);
}

bool app::OnInit() {
#ifdef __WXGTK__
    // The text library reads the font configuration on a thread of its own once its font map exists.
    // Made here, that reading runs beside the making of the window, which needs no text until its menus;
    // made before the toolkit starts, the toolkit's own start waited for the reading to finish.
    pango_cairo_font_map_get_default();
#endif
    auto* frame = new CMainFrame(nullptr);
    frame->Show(true);
    // Written once the window is up: the first log line sets up the log and its clock, which the window
    // need not wait for.
    wxLogDebug("Application Started");
    return true;
}

int app::OnExit() {
    return 0;
}
