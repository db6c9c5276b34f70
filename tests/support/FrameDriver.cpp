/*
 * Drives a real main window from test code: builds it with scripted file answers, runs reader work
 * through its worker and pumps the event loop until the reader is idle. NewMainFrame has to come
 * first, since Prompts casts to the script it installs. ConnectOn and TapConsole reach the reader
 * only inside a worker job.
 */
#include "FrameDriver.h"

#include "CReader.h"
#include "CStatusBar.h"
#include "InventoryPage.h"
#include "MeasurementPage.h"
#include "WindowDriver.h"

#include <stdexcept>
#include <wx/menu.h>

namespace FrameDriver {

CMainFrame* NewMainFrame() {
    auto* frame = new CMainFrame(nullptr);
    frame->UsePrompts(std::make_unique<ScriptedPrompts>());
    frame->BuildLaterPages();
    return frame;
}

ScriptedPrompts& Prompts(CMainFrame& frame) {
    return dynamic_cast<ScriptedPrompts&>(frame.Prompts());
}

bool ConnectOn(CMainFrame& frame, int port) {
    bool found = false;
    std::string readerName;
    // The job fills these locals by reference and they are read straight after, so this relies on
    // Call returning only once the job has run.
    frame.GetWorker().Call([&](TagSession& session) {
        found = session.reader->ScanPort(port);
        char name[CReader::kBufferSize] = {};
        session.reader->GetReaderName(name);
        readerName = name;
    });
    if (found)
        frame.ReaderConnected(readerName, "COM" + std::to_string(port));
    else
        frame.ShowConnectionState(false);
    return found;
}

void TapConsole(CMainFrame& frame, ConsoleSink* sink) {
    ConsoleSink* const window = frame.ConsoleSinkOfWindow();
    frame.GetWorker().Call(
        [sink, window](TagSession& session) { session.reader->SetConsole(sink ? sink : window); });
}

bool WaitForReader(CMainFrame& frame, int timeoutMs) {
    return WindowDriver::RunUntil([&frame] { return !frame.IsReaderBusy(); }, timeoutMs);
}

wxString DataMessage(CMainFrame& frame) {
    return frame.GetStatusBar()->GetStatusText(CStatusBar::kFieldData);
}

wxMenuItem* MenuItem(CMainFrame& frame, const wxString& menu, const wxString& item) {
    const int id = frame.GetMenuBar()->FindMenuItem(menu, item);
    if (id == wxNOT_FOUND)
        throw std::runtime_error(("no menu item " + menu + " > " + item).utf8_string());
    return frame.GetMenuBar()->FindItem(id);
}

TimerTicks::TimerTicks(CMainFrame& frame) {
    for (wxTimer* timer :
         {&frame.Inventory().Timer(), &frame.Measurement().StartTimer(), &frame.Measurement().StopTimer()})
        timer->Bind(wxEVT_TIMER, [count = m_count](wxTimerEvent& event) {
            // The handler holds its own share of the counter, so neither the window nor the
            // TimerTicks has to outlive the other.
            ++*count;
            // Passes the event on to handlers bound earlier, which would otherwise miss the tick.
            event.Skip();
        });
}

} // namespace FrameDriver
