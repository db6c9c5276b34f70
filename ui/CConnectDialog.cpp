#include "CConnectDialog.h"

#include "CReader.h"
#include "Pictures.h"
#include "ReaderWorker.h"
#include "TextConv.h"

namespace {
constexpr int kTickMilliseconds = 100;
} // namespace

CConnectDialog::CConnectDialog(wxWindow* parent, ReaderWorker& worker)
    : wxConnectDialog(parent), m_worker(worker), m_timerScan(this), m_mailbox(GuiMailbox::For(this)) {
    // One gauge step per port: the gauge is full when the last port has been tried.
    m_gaugeScan->SetRange(kLastPort);
    m_gaugeScan->SetValue(0);
    ShowState(false, "Press Scan", "ICO_CONNECT_SEARCH");
    Bind(wxEVT_TIMER, &CConnectDialog::OnTimer, this);
}

CConnectDialog::~CConnectDialog() {
    // A port still being tried reports to nobody.
    m_mailbox->Close();
}

void CConnectDialog::ShowState(bool okEnabled, const wxString& text, const char* picture) {
    m_buttonScan->Enable(true);
    m_buttonOk->Enable(okEnabled);
    m_textCtrlReader->SetValue(text);
    m_textCtrlReader->SetInsertionPointEnd();
    m_bitmapConnect->SetBitmap(PictureBundle(picture, kLargePictureSize));
}

void CConnectDialog::StartNewPass() {
    m_portCounter = 0;
    m_stepCounter = 0;
    m_gaugeScan->SetValue(0);
}

void CConnectDialog::OnButtonScan(wxCommandEvent&) {
    // A reader found earlier is let go either way; after the last port a pass starts again from COM1.
    m_worker.Post([](TagSession& session) { session.reader->Disconnect(); });
    m_readerName.clear();
    if (m_portCounter >= kLastPort)
        StartNewPass();
    ShowState(false, "Searching...", "ICO_CONNECT_SEARCH");
    m_buttonScan->Enable(false); // until this pass ends
    m_timerScan.StartOnce(kTickMilliseconds);
}

void CConnectDialog::OnTimer(wxTimerEvent&) {
    if (m_portCounter >= kLastPort) {
        PortScanned(false, {});
        return;
    }
    const int port = ++m_portCounter;
    m_worker.Post([port, mailbox = m_mailbox, this](TagSession& session) {
        const bool found = session.reader->ScanPort(port);
        char name[CReader::kBufferSize] = {};
        session.reader->GetReaderName(name);
        mailbox->Post([this, found, readerName = std::string(name)] { PortScanned(found, readerName); });
    });
}

void CConnectDialog::PortScanned(bool found, const std::string& readerName) {
    ++m_stepCounter;
    m_gaugeScan->SetValue(m_stepCounter);
    if (found) {
        m_readerName = readerName;
        ShowState(true, FromAnsi(readerName), "ICO_CONNECT_FOUND");
    } else if (m_portCounter >= kLastPort) {
        ShowState(false, "Not Found", "ICO_CONNECT_FAIL");
    } else {
        m_timerScan.StartOnce(kTickMilliseconds);
    }
}

void CConnectDialog::OnButtonOk(wxCommandEvent&) {
    Finish(wxID_OK);
}

void CConnectDialog::OnClose(wxCloseEvent&) {
    // Only a confirmed reader stays connected; a port being tried is let go when its try ends.
    m_worker.Cancel();
    m_worker.Post([](TagSession& session) { session.reader->Disconnect(); });
    m_readerName.clear();
    Finish(wxID_CLOSE);
}

void CConnectDialog::Finish(int returnCode) {
    m_timerScan.Stop();
    // The opener owns the dialog, so ending the modal loop is all that is left to do.
    EndDialog(returnCode);
}
