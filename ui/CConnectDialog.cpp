#include "CConnectDialog.h"

#include "CReader.h"
#include "Pictures.h"
#include "ReaderWorker.h"
#include "SerialPorts.h"
#include "TextConv.h"

#include <algorithm>

namespace {
constexpr int kTickMilliseconds = 100;
const char* const kScanLabel = "Scan";
const char* const kStopLabel = "Stop";

wxString Utf8(const std::string& text) {
    return wxString::FromUTF8(text);
}
} // namespace

CConnectDialog::CConnectDialog(wxWindow* parent, ReaderWorker& worker, const std::string& remembered)
    : wxConnectDialog(parent), m_worker(worker), m_timerScan(this), m_mailbox(GuiMailbox::For(this)) {
    // One gauge step per port: the gauge is full when the last port has been tried.
    m_gaugeScan->SetRange(kLastPort);
    m_gaugeScan->SetValue(0);
    std::vector<std::string> devices = ListSerialPorts();
    if (!remembered.empty()) {
        devices.erase(std::remove(devices.begin(), devices.end(), remembered), devices.end());
        devices.insert(devices.begin(), remembered);
    }
    for (const std::string& device : devices)
        m_comboDevice->Append(Utf8(device));
    if (!devices.empty())
        m_comboDevice->SetValue(Utf8(devices.front()));
    ShowState(false, "Press Scan", "ICO_CONNECT_SEARCH");
    Bind(wxEVT_TIMER, &CConnectDialog::OnTimer, this);
    // Scan is what a fresh dialog is for: Space or Enter presses it (a multi-line text would take the first
    // focus on Windows).
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        event.Skip();
        m_buttonScan->SetFocus();
    });
}

CConnectDialog::~CConnectDialog() {
    // A port still being tried reports to nobody.
    m_mailbox->Close();
}

void CConnectDialog::ShowState(bool okEnabled, const wxString& text, const char* picture) {
    ShowSearching(false);
    m_buttonOk->Enable(okEnabled);
    if (okEnabled)
        m_buttonOk->SetFocus(); // a reader found: Enter takes it
    m_textCtrlReader->SetValue(text);
    m_textCtrlReader->SetInsertionPointEnd();
    m_bitmapConnect->SetBitmap(PictureBundle(picture, kLargePictureSize));
}

// While a pass runs, Scan becomes Stop; while any try runs, nothing else may start one.
void CConnectDialog::ShowSearching(bool searching) {
    m_buttonScan->SetLabel(m_scanning ? kStopLabel : kScanLabel);
    m_buttonScan->Enable(!searching || m_scanning);
    m_buttonConnect->Enable(!searching);
    m_comboDevice->Enable(!searching);
    if (searching)
        m_buttonOk->Enable(false);
}

void CConnectDialog::LetReaderGo() {
    m_worker.Post([](TagSession& session) { session.reader->Disconnect(); });
    m_readerName.clear();
    m_linkName.clear();
}

void CConnectDialog::StartNewPass() {
    m_passProblem.clear();
    m_portCounter = 0;
    m_stepCounter = 0;
    m_gaugeScan->SetValue(0);
}

void CConnectDialog::OnButtonScan(wxCommandEvent&) {
    if (m_scanning) {
        // Stop: between ports the pass ends now, during a try when the try ends.
        m_timerScan.Stop();
        if (m_portBusy) {
            m_stopWanted = true;
            m_buttonScan->Enable(false);
            m_textCtrlReader->SetValue(wxString::Format("Stopping after COM%d...", m_portCounter));
        } else {
            m_scanning = false;
            ShowState(false, "Scan stopped", "ICO_CONNECT_SEARCH");
        }
        return;
    }
    // A reader found earlier is let go either way; after the last port a pass starts again from COM1.
    LetReaderGo();
    if (m_portCounter >= kLastPort)
        StartNewPass();
    m_scanning = true;
    m_stopWanted = false;
    ShowSearching(true);
    m_bitmapConnect->SetBitmap(PictureBundle("ICO_CONNECT_SEARCH", kLargePictureSize));
    m_textCtrlReader->SetValue("Searching...");
    m_timerScan.StartOnce(kTickMilliseconds);
}

void CConnectDialog::OnTimer(wxTimerEvent&) {
    if (m_portCounter >= kLastPort) {
        PortScanned(m_portCounter, {});
        return;
    }
    const int port = ++m_portCounter;
    const std::string linkName = "COM" + std::to_string(port);
    m_textCtrlReader->SetValue("Trying " + Utf8(DescribePlace(linkName)) + "...");
    m_portBusy = true;
    m_worker.Post([port, linkName, mailbox = m_mailbox, this](TagSession& session) {
        ConnectOutcome outcome = ConnectReader(*session.reader, linkName);
        mailbox->Post([this, port, outcome = std::move(outcome)] { PortScanned(port, outcome); });
    });
}

void CConnectDialog::PortScanned(int port, const ConnectOutcome& outcome) {
    m_portBusy = false;
    ++m_stepCounter;
    m_gaugeScan->SetValue(std::min(m_stepCounter, kLastPort));
    // Empty numbers are the rule; a device that is there but would not do (no permission, in use, silent)
    // is what the user must hear about when nothing is found.
    if (!outcome.found && !outcome.noDevice && !outcome.reason.empty() && m_passProblem.empty())
        m_passProblem = outcome.reason;
    if (m_stopWanted) {
        m_stopWanted = false;
        m_scanning = false;
        if (outcome.found)
            LetReaderGo();
        ShowState(false, "Scan stopped", "ICO_CONNECT_SEARCH");
    } else if (outcome.found) {
        m_scanning = false;
        m_readerName = outcome.readerName;
        m_linkName = "COM" + std::to_string(port);
        // The box names where the reader was found: what it shows and what Connect tries match OK.
        m_comboDevice->SetValue(Utf8(m_linkName));
        ShowState(true, FromAnsi(outcome.readerName), "ICO_CONNECT_FOUND");
    } else if (m_portCounter >= kLastPort) {
        m_scanning = false;
        ShowState(false, m_passProblem.empty() ? wxString("Not Found") : "Not Found. " + Utf8(m_passProblem),
                  "ICO_CONNECT_FAIL");
    } else {
        m_timerScan.StartOnce(kTickMilliseconds);
    }
}

void CConnectDialog::OnButtonConnect(wxCommandEvent&) {
    if (!m_buttonConnect->IsEnabled())
        return; // Enter in the box while a try runs
    const std::string linkName = m_comboDevice->GetValue().Strip(wxString::both).utf8_string();
    if (linkName.empty()) {
        ShowState(false, "Pick a device, or type a device path or a network address", "ICO_CONNECT_FAIL");
        return;
    }
    LetReaderGo();
    ShowSearching(true);
    m_bitmapConnect->SetBitmap(PictureBundle("ICO_CONNECT_SEARCH", kLargePictureSize));
    m_textCtrlReader->SetValue("Trying " + Utf8(DescribePlace(linkName)) + "...");
    m_portBusy = true;
    m_worker.Post([linkName, mailbox = m_mailbox, this](TagSession& session) {
        ConnectOutcome outcome = ConnectReader(*session.reader, linkName);
        mailbox->Post([this, linkName, outcome = std::move(outcome)] { NameTried(linkName, outcome); });
    });
}

void CConnectDialog::NameTried(const std::string& linkName, const ConnectOutcome& outcome) {
    m_portBusy = false;
    if (!outcome.found) {
        ShowState(false, Utf8(outcome.reason), "ICO_CONNECT_FAIL");
        return;
    }
    m_readerName = outcome.readerName;
    m_linkName = linkName;
    ShowState(true, FromAnsi(outcome.readerName), "ICO_CONNECT_FOUND");
}

void CConnectDialog::OnButtonOk(wxCommandEvent&) {
    if (m_buttonOk->IsEnabled())
        Finish(wxID_OK);
}

void CConnectDialog::OnButtonCancel(wxCommandEvent&) {
    EndWithoutReader(wxID_CANCEL);
}

void CConnectDialog::OnClose(wxCloseEvent&) {
    EndWithoutReader(wxID_CLOSE);
}

// Only a confirmed reader stays connected; a port being tried is let go when its try ends.
void CConnectDialog::EndWithoutReader(int returnCode) {
    m_worker.Cancel();
    LetReaderGo();
    Finish(returnCode);
}

void CConnectDialog::Finish(int returnCode) {
    m_timerScan.Stop();
    // The opener owns the dialog, so ending the modal loop is all that is left to do.
    EndDialog(returnCode);
}
