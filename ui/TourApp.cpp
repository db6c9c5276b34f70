// Headless tour of the program for the demo: opens the main window, photographs each page, connects the
// reader through the connect dialog, photographs the dialog and the connected window, then runs an
// inventory and reads the monitor results.
// Usage: tempmon_tour <folder for the screenshots>

#include "CConnectDialog.h"
#include "CConsole.h"
#include "CMainFrame.h"
#include "WindowDriver.h"

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <cstdio>

namespace {

constexpr int kSettleMs = 300;
constexpr int kScanTimeoutMs = 60000;
// A fixed wait, not a check that the operation has ended.
constexpr int kOperationMs = 1500;

// Replaces the usual event loop with a script: OnRun calls the steps in order, and events are
// handled only while WindowDriver yields.
class TourApp : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override { return 0; }

private:
    bool Shot(wxWindow* window, const char* name);
    bool TourPages();
    bool TourConnect();
    void TourTagOperations();
    void DriveConnectDialog();

    wxString m_folder;
    CMainFrame* m_frame = nullptr;
    // Falls to false at the first failed screenshot or when no reader is found, and stays so;
    // OnRun turns it into the exit code.
    bool m_ok = true;
    wxTimer m_dialogTimer;
};

bool TourApp::OnInit() {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tempmon_tour <screenshot folder>\n");
        // False from OnInit ends the program before OnRun, so m_frame is not needed there.
        return false;
    }
    m_folder = argv[1];
    wxFileName::Mkdir(m_folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    m_frame = new CMainFrame(nullptr);
    m_frame->Show(true);
    return true;
}

// A failure is printed and remembered, but the tour goes on to the next picture.
bool TourApp::Shot(wxWindow* window, const char* name) {
    const wxString path = wxFileName(m_folder, name).GetFullPath();
    const bool saved = WindowDriver::SaveScreenshot(window, path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", static_cast<const char*>(path.utf8_str()));
    m_ok = m_ok && saved;
    return saved;
}

bool TourApp::TourPages() {
    auto* notebook = dynamic_cast<wxAuiNotebook*>(m_frame->FindWindow("Flat Notebook"));
    if (notebook == nullptr)
        return false;
    // Indexed by page number, so the names follow the notebook's page order and each page needs
    // one.
    const char* const names[] = {"1-page-tag-inventory.png", "2-page-temperature-measurement.png",
                                 "3-page-results.png"};
    for (size_t page = 0; page < notebook->GetPageCount(); ++page) {
        notebook->SetSelection(page);
        // Lets the newly selected page lay out and paint before it is photographed.
        WindowDriver::RunFor(kSettleMs);
        Shot(m_frame, names[page]);
    }
    notebook->SetSelection(0);
    return true;
}

// Runs inside the connect dialog's modal loop: Scan, wait for the reader, photograph, OK.
void TourApp::DriveConnectDialog() {
    auto* dialog = WindowDriver::FindTopLevel<CConnectDialog>();
    if (dialog == nullptr) {
        // The dialog is not up yet, so look again in 50 ms.
        m_dialogTimer.StartOnce(50);
        return;
    }
    WindowDriver::RunFor(kSettleMs);
    Shot(dialog, "4-connect-dialog.png");
    WindowDriver::Click(WindowDriver::FindButton(dialog, "Scan"));
    wxButton* ok = WindowDriver::FindButton(dialog, "OK");
    // OK becoming enabled is the sign that the scan found a reader; the wait yields to events, so
    // the scan can go on meanwhile, for up to 60 seconds.
    const bool found = WindowDriver::RunUntil([ok] { return ok->IsEnabled(); }, kScanTimeoutMs);
    WindowDriver::RunFor(kSettleMs);
    Shot(dialog, found ? "5-connect-dialog-found.png" : "5-connect-dialog-not-found.png");
    if (found) {
        WindowDriver::Click(ok);
    } else {
        m_ok = false;
        // Closing the dialog ends its modal loop; without this the Command call in TourConnect
        // would not return.
        dialog->Close();
    }
}

bool TourApp::TourConnect() {
    // A wxTimer made without an owner sends its events to itself, so the handler is bound on the
    // timer.
    m_dialogTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { DriveConnectDialog(); });
    // Started before the command, because the command does not return until the dialog closes. It
    // fires once only: DriveConnectDialog yields while it waits, and a repeating timer would enter
    // it again.
    m_dialogTimer.StartOnce(50);
    WindowDriver::Command(m_frame, wxMainFrame::ID_TOOL_CONNECT, true);
    WindowDriver::RunFor(kSettleMs);
    Shot(m_frame, "6-main-window-connected.png");
    WindowDriver::Command(m_frame, wxMainFrame::ID_TOOL_CONSOLE, true);
    WindowDriver::RunFor(kSettleMs);
    Shot(m_frame->GetConsole(), "7-reader-console.png");
    return true;
}

// With the reader connected: one inventory, then the monitor results report of the simulated tag.
void TourApp::TourTagOperations() {
    auto* notebook = dynamic_cast<wxAuiNotebook*>(m_frame->FindWindow("Flat Notebook"));
    notebook->SetSelection(0);
    WindowDriver::Click(WindowDriver::FindButton(m_frame, "Inventory"));
    WindowDriver::RunFor(kOperationMs);
    Shot(m_frame, "8-inventory.png");
    notebook->SetSelection(2);
    WindowDriver::Click(WindowDriver::FindButton(m_frame, "Get Monitor Results"));
    WindowDriver::RunFor(kSettleMs);
    Shot(m_frame, "9-monitor-results.png");
}

int TourApp::OnRun() {
    WindowDriver::RunFor(kSettleMs);
    TourPages();
    TourConnect();
    TourTagOperations();
    m_frame->Close();
    // A closed frame is destroyed later, from the event loop, so events must run once more before
    // the program ends.
    WindowDriver::RunFor(kSettleMs);
    std::printf("screenshots in %s\n", static_cast<const char*>(m_folder.utf8_str()));
    return m_ok ? 0 : 1;
}

} // namespace

wxIMPLEMENT_APP(TourApp);
