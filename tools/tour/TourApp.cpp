// Headless tour of the program for the demo: opens the main window, photographs each page, connects the
// reader through the connect dialog, photographs the dialog and the connected window, then runs an
// inventory, sets the tag up for a logging run that started ten hours ago ("Tag Setup..."), lets the
// simulated tag's clock run those ten hours (the simulator's control socket, given as the second argument),
// reads the monitor results, runs three measurements and reads the results again, and photographs
// the console with every exchange. The report texts are saved beside the screenshots, in UTF-8; the files
// the program writes itself (the measurements CSV, the saved report, the samples CSV and the tag image) go
// there too, through its own commands, with the file questions answered by the tour.
// Not part of the program: it drives the windows with the test support's window driver.
// Usage: tempmon_tour <folder for the screenshots> [<readersim control socket>]

#include "CConnectDialog.h"
#include "CConsole.h"
#include "CMainFrame.h"
#include "CTagSetupDialog.h"
#include "MeasurementPage.h"
#include "ResultsPage.h"
#include "ScriptedPrompts.h"
#include "WindowDriver.h"

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kSettleMs = 300;
constexpr int kScanTimeoutMs = 60000;
constexpr int kOperationMs = 1500;
constexpr int kOperationTimeoutMs = 60000;
// The default load time of 3 s, the readout of the measurement and some slack for a slow machine.
constexpr int kMeasurementTimeoutMs = 20000;
constexpr int kDialogPollMs = 50;
constexpr int kMeasurements = 3;
// The logging run the tour sets up: it started this many minutes ago, one sample every interval.
constexpr int kRunMinutes = 600;
constexpr int kRunInterval = 10;

enum Page { kInventoryPage = 0, kMeasurementPage = 1, kResultsPage = 2 };

// The main window with the two fields the tour reads opened up.
class TourFrame : public CMainFrame {
public:
    TourFrame() : CMainFrame(nullptr) {
        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        UsePrompts(std::move(scripted));
    }

    ScriptedPrompts* prompts;
    wxString DataMessage() const { return GetStatusBar()->GetStatusText(2); }
    int ExportMeasurementsId() const { return m_menus.exportMeasurements->GetId(); }

    wxString Temperature() { return Measurement().TemperatureField()->GetValue(); }
    wxString Report() { return Results().ReportField()->GetValue(); }
    // The readout leaves the report scrolled to its last row; its head says more in a picture.
    void ShowReportHead() {
        Results().ReportField()->SetInsertionPoint(0);
        Results().ReportField()->ShowPosition(0);
    }
};

class TourApp : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override { return 0; }

private:
    wxString PathOf(const char* name) const { return wxFileName(m_folder, name).GetFullPath(); }
    bool Shot(wxWindow* window, const char* name);
    bool SaveText(const wxString& text, const char* name);
    void ShowPage(Page page);
    void Press(const wxString& label);
    bool TourPages();
    bool TourConnect();
    void TourTagOperations();
    void ReadResults(const char* shotName, const char* reportName);
    void MeasureSeveral();
    void SaveThrough(const wxString& label, const char* name, int filter);
    void ExportMeasurements();
    void DriveConnectDialog();
    void DriveSetupDialog();
    void TourTagSetup();
    bool AdvanceSimulatedClock(int minutes);

    wxString m_folder;
    wxString m_simControl;
    TourFrame* m_frame = nullptr;
    bool m_ok = true;
    wxTimer m_dialogTimer;
};

bool TourApp::OnInit() {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tempmon_tour <screenshot folder>\n");
        return false;
    }
    // Absolute, as the configuration folder below must be: a relative one is no valid XDG folder.
    wxFileName folder = wxFileName::DirName(argv[1]);
    folder.MakeAbsolute();
    m_folder = folder.GetPath();
    if (argc >= 3)
        m_simControl = argv[2];
    wxFileName::Mkdir(m_folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The tour's remembered reader stays with its pictures; the user's own setting never reconnects here.
    wxSetEnv("XDG_CONFIG_HOME", m_folder + "/config");
    // Nobody is there to close a message box: the tour's log goes to its standard error, where the demo
    // shows it, instead of a modal box that would hold the tour at its end.
    wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    m_frame = new TourFrame();
    m_frame->Show(true);
    return true;
}

bool TourApp::Shot(wxWindow* window, const char* name) {
    const wxString path = PathOf(name);
    const bool saved = WindowDriver::SaveScreenshot(window, path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", static_cast<const char*>(path.utf8_str()));
    m_ok = m_ok && saved;
    return saved;
}

bool TourApp::SaveText(const wxString& text, const char* name) {
    const wxString path = PathOf(name);
    wxFFile file(path, "wb");
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const bool saved = file.IsOpened() && file.Write(utf8.data(), utf8.length()) == utf8.length();
    std::printf("%s %s\n", saved ? "saved" : "FAILED", static_cast<const char*>(path.utf8_str()));
    m_ok = m_ok && saved;
    return saved;
}

void TourApp::ShowPage(Page page) {
    auto* notebook = dynamic_cast<wxAuiNotebook*>(m_frame->FindWindow("Flat Notebook"));
    notebook->SetSelection(page);
    WindowDriver::RunFor(kSettleMs);
}

// A click on the button with this label, and the wait until the reader has done what it started.
void TourApp::Press(const wxString& label) {
    wxButton* button = WindowDriver::FindButton(m_frame, label);
    if (button == nullptr) {
        std::printf("FAILED no button \"%s\"\n", static_cast<const char*>(label.utf8_str()));
        m_ok = false;
        return;
    }
    WindowDriver::Click(button);
    if (!WindowDriver::RunUntil([this] { return !m_frame->IsReaderBusy(); }, kOperationTimeoutMs)) {
        std::printf("FAILED \"%s\" did not end\n", static_cast<const char*>(label.utf8_str()));
        m_ok = false;
    }
}

bool TourApp::TourPages() {
    auto* notebook = dynamic_cast<wxAuiNotebook*>(m_frame->FindWindow("Flat Notebook"));
    if (notebook == nullptr)
        return false;
    const char* const names[] = {"1-page-tag-inventory.png", "2-page-temperature-measurement.png",
                                 "3-page-results.png"};
    for (size_t page = 0; page < notebook->GetPageCount(); ++page) {
        notebook->SetSelection(page);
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
        m_dialogTimer.StartOnce(kDialogPollMs);
        return;
    }
    WindowDriver::RunFor(kSettleMs);
    Shot(dialog, "4-connect-dialog.png");
    WindowDriver::Click(WindowDriver::FindButton(dialog, "Scan"));
    wxButton* ok = WindowDriver::FindButton(dialog, "OK");
    const bool found = WindowDriver::RunUntil([ok] { return ok->IsEnabled(); }, kScanTimeoutMs);
    WindowDriver::RunFor(kSettleMs);
    Shot(dialog, found ? "5-connect-dialog-found.png" : "5-connect-dialog-not-found.png");
    if (found) {
        WindowDriver::Click(ok);
    } else {
        m_ok = false;
        dialog->Close();
    }
}

bool TourApp::TourConnect() {
    m_dialogTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { DriveConnectDialog(); });
    m_dialogTimer.StartOnce(kDialogPollMs);
    WindowDriver::Command(m_frame, CMainFrame::ID_TOOL_CONNECT, true);
    WindowDriver::RunFor(kSettleMs);
    Shot(m_frame, "6-main-window-connected.png");
    WindowDriver::Command(m_frame, CMainFrame::ID_TOOL_CONSOLE, true);
    WindowDriver::RunFor(kSettleMs);
    Shot(m_frame->GetConsole(), "7-reader-console.png");
    return true;
}

void TourApp::ReadResults(const char* shotName, const char* reportName) {
    ShowPage(kResultsPage);
    Press("Get Monitor Results");
    m_frame->ShowReportHead();
    WindowDriver::RunFor(kSettleMs);
    Shot(m_frame, shotName);
    SaveText(m_frame->Report(), reportName);
}

// RF on, a few measurements with the page's default load time, the temperatures they show and the plot
// of them.
void TourApp::MeasureSeveral() {
    ShowPage(kMeasurementPage);
    Press("RF On");
    for (int i = 0; i < kMeasurements; ++i) {
        Press("Start Measurement");
        const bool shown =
            WindowDriver::RunUntil([this] { return !m_frame->Temperature().empty(); }, kMeasurementTimeoutMs);
        std::printf("measured: %s\n",
                    shown ? static_cast<const char*>(m_frame->Temperature().utf8_str()) : "nothing");
        m_ok = m_ok && shown;
    }
    WindowDriver::RunFor(kSettleMs);
    Shot(m_frame, "10-measurement.png");
}

// A file command of the program with the tour's answer to its file question.
void TourApp::SaveThrough(const wxString& label, const char* name, int filter) {
    m_frame->prompts->savePaths.push_back({PathOf(name), filter});
    Press(label);
    const bool saved = wxFileName::FileExists(PathOf(name));
    std::printf("%s %s (%s)\n", saved ? "saved" : "FAILED", static_cast<const char*>(PathOf(name).utf8_str()),
                static_cast<const char*>(m_frame->DataMessage().utf8_str()));
    m_ok = m_ok && saved;
}

void TourApp::ExportMeasurements() {
    m_frame->prompts->savePaths.push_back({PathOf("measurements.csv"), 0});
    WindowDriver::Command(m_frame, m_frame->ExportMeasurementsId());
    // The export runs in the background; the file takes its name when it is whole.
    WindowDriver::RunUntil([this] { return !m_frame->Measurement().History().Busy(); }, kOperationTimeoutMs);
    const bool saved = wxFileName::FileExists(PathOf("measurements.csv"));
    std::printf("%s %s\n", saved ? "saved" : "FAILED",
                static_cast<const char*>(PathOf("measurements.csv").utf8_str()));
    m_ok = m_ok && saved;
}

// Runs inside the setup dialog's modal loop: a run that started kRunMinutes ago, one sample every
// kRunInterval minutes between 15 and 30 degrees, logging started; photographed, written, closed.
void TourApp::DriveSetupDialog() {
    auto* dialog = WindowDriver::FindTopLevel<CTagSetupDialog>();
    if (dialog == nullptr || dialog->IsBusy()) {
        m_dialogTimer.StartOnce(kDialogPollMs);
        return;
    }
    auto field = [dialog](const char* name) { return dialog->FindWindow(name); };
    const std::time_t start = std::time(nullptr) - kRunMinutes * 60;
    dynamic_cast<wxTextCtrl*>(field("start date"))
        ->SetValue(TagSetupCodec::StartText(static_cast<uint32_t>(start / 60)));
    dynamic_cast<wxSpinCtrl*>(field("delay in minutes"))->SetValue(0);
    dynamic_cast<wxSpinCtrl*>(field("interval in minutes"))->SetValue(kRunInterval);
    dynamic_cast<wxTextCtrl*>(field("high temperature limit"))->SetValue("30");
    dynamic_cast<wxTextCtrl*>(field("low temperature limit"))->SetValue("15");
    auto* logging = dynamic_cast<wxCheckBox*>(field("start logging"));
    logging->SetValue(true);
    wxCommandEvent checked(wxEVT_CHECKBOX, logging->GetId());
    checked.SetEventObject(logging);
    checked.SetInt(1);
    logging->ProcessWindowEvent(checked);
    WindowDriver::RunFor(kSettleMs);
    Shot(dialog, "8b-tag-setup.png");
    WindowDriver::Click(WindowDriver::FindButton(dialog, "Write to Ta&g"));
    const bool written = WindowDriver::RunUntil([dialog] { return !dialog->IsBusy(); }, kOperationTimeoutMs);
    WindowDriver::RunFor(kSettleMs);
    Shot(dialog, "8c-tag-setup-written.png");
    const wxString status = dynamic_cast<wxTextCtrl*>(field("status"))->GetValue();
    std::printf("setup: %s\n", static_cast<const char*>(status.utf8_str()));
    m_ok = m_ok && written && status.StartsWith("Written and read back");
    dialog->EndModal(wxID_CANCEL);
}

// The simulated tag's clock moves on by the given minutes, through the simulator's control socket.
bool TourApp::AdvanceSimulatedClock(int minutes) {
    const std::string path = m_simControl.utf8_string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const std::string line = "advance " + std::to_string(minutes) + "\n";
    ok = ok && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    char reply[256] = {};
    ok = ok && ::read(fd, reply, sizeof reply - 1) > 0;
    ::close(fd);
    std::printf("readersim: %s", ok ? reply : "no answer to advance\n");
    return ok && std::string(reply).rfind("OK", 0) == 0;
}

void TourApp::TourTagSetup() {
    ShowPage(kMeasurementPage);
    m_dialogTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { DriveSetupDialog(); });
    m_dialogTimer.StartOnce(kDialogPollMs);
    Press("Tag Setup...");
    m_ok = AdvanceSimulatedClock(kRunMinutes) && m_ok;
}

// With the reader connected: an inventory, a logging run set up and run on the simulated clock, the
// results the tag holds, one measurement and the results after it.
void TourApp::TourTagOperations() {
    ShowPage(kInventoryPage);
    Press("Inventory");
    WindowDriver::RunFor(kOperationMs);
    Shot(m_frame, "8-inventory.png");
    TourTagSetup();
    ReadResults("9-monitor-results.png", "9-monitor-results.txt");
    SaveThrough("Save Report...", "report.txt", 0);
    SaveThrough("Export Samples...", "samples.csv", 0);
    SaveThrough("Save Tag Image...", "tag.img", 0);
    MeasureSeveral();
    ExportMeasurements();
    ReadResults("11-results-after-measurement.png", "11-results-after-measurement.txt");
    Shot(m_frame->GetConsole(), "12-reader-console-after-tour.png");
}

int TourApp::OnRun() {
    WindowDriver::RunFor(kSettleMs);
    TourPages();
    TourConnect();
    TourTagOperations();
    m_frame->Close();
    WindowDriver::RunFor(kSettleMs);
    std::printf("screenshots in %s\n", static_cast<const char*>(m_folder.utf8_str()));
    return m_ok ? 0 : 1;
}

} // namespace

wxIMPLEMENT_APP(TourApp);
