// "Get Monitor Results" on the Results page.

#include "CMainFrame.h"
#include "MonitorReadout.h"
#include "ResultsPageView.h"

#include <ctime>
#include <wx/log.h>

void CMainFrame::OnButtonGetResults(wxCommandEvent&) {
#ifndef NDEBUG
    wxLogDebug("read monitor started");
#endif
    // The view gets the frame's reset as a callback, so the readout can trigger it through the
    // view.
    ResultsPageView view(this, m_gaugeResults, m_textCtrlResults, [this] { ResetMonitorData(); });
    MonitorReadout readout(*m_reader, m_results, view);
    // Connection state and time are passed as values and stay those of the click for the whole
    // readout.
    readout.Run(m_connected, std::time(nullptr));
}
