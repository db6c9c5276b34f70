#pragma once
// The main window as the window tests, the tour and the benchmarks drive it: made with every page built and
// its file questions answered by a script, a reader connected on a COM name as the connect dialog would,
// menu items found by their labels, and the waits for its reader. The pages' own accessors give the
// controls.

#include "CMainFrame.h"
#include "ScriptedPrompts.h"

#include <memory>
#include <wx/string.h>

class wxMenuItem;

namespace FrameDriver {

// A main window with every page's controls built, answering its file questions from Prompts().
CMainFrame* NewMainFrame();
// The script that answers the window's file questions (the window must come from NewMainFrame).
ScriptedPrompts& Prompts(CMainFrame& frame);
// Connects the reader on the port as the connect dialog would; true when one answered.
bool ConnectOn(CMainFrame& frame, int port);
// Where the reader's console lines go from now on (they come on the reader thread); null for the console
// window again.
void TapConsole(CMainFrame& frame, ConsoleSink* sink);
// Runs the event loop until the reader is idle; false on timeout.
bool WaitForReader(CMainFrame& frame, int timeoutMs = 10000);
// The status bar's field for the data commands and the store.
wxString DataMessage(CMainFrame& frame);
// The item of the menu bar's menu by their labels, without mnemonics and shortcuts ("File", "Reconnect"), as
// a user finds it; throws when there is none.
wxMenuItem* MenuItem(CMainFrame& frame, const wxString& menu, const wxString& item);

// Counts the events of the window's timers (continuous inventory, measurement start and stop), also after
// the window is gone.
class TimerTicks {
public:
    explicit TimerTicks(CMainFrame& frame);
    int Count() const { return *m_count; }

private:
    std::shared_ptr<int> m_count = std::make_shared<int>(0);
};

} // namespace FrameDriver
