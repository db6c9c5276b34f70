// Temporary empty tag operations, so the window builds and runs before the tag logic is linked.
// Removed when the real definitions arrive.

#include "CMainFrame.h"

void CMainFrame::OnButtonInventory(wxCommandEvent&) {}
void CMainFrame::RunInventory() {}
void CMainFrame::ResetInventoryDisplay() {}
void CMainFrame::OnButtonReaderDefault(wxCommandEvent&) {}
void CMainFrame::OnButtonConfigureTag(wxCommandEvent&) {}
void CMainFrame::OnButtonRf(wxCommandEvent&) {}
void CMainFrame::OnButtonStartMeasurement(wxCommandEvent&) {}
void CMainFrame::StartMeasurement() {}
void CMainFrame::StopAndReadMeasurement() {}
void CMainFrame::ResetMonitorData() {}
void CMainFrame::OnButtonGetResults(wxCommandEvent&) {}
