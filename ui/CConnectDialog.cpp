#include "CConnectDialog.h"

#include "CReader.h"
#include "Pictures.h"
#include "TextConv.h"

namespace {
constexpr int kTickMilliseconds = 100;
constexpr int kReaderNameCapacity = 1024;
} // namespace

CConnectDialog::CConnectDialog(wxWindow* parent, CReader* reader)
    : wxConnectDialog(parent), m_reader(reader), m_timerScan(new wxTimer(this, wxID_ANY)), m_portCounter(0),
      m_stepCounter(0) {
    // One gauge step per port: the gauge is full when the last port has been tried.
    m_gaugeScan->SetRange(kLastPort);
    m_gaugeScan->SetValue(0);
    ShowState(false, "Press Scan", "ICO_CONNECT_SEARCH");
    Connect(wxEVT_TIMER, wxTimerEventHandler(CConnectDialog::OnTimer));
}

CConnectDialog::~CConnectDialog() {
    Disconnect(wxEVT_TIMER, wxTimerEventHandler(CConnectDialog::OnTimer));
    m_timerScan->Stop();
    delete m_timerScan;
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
    m_reader->Disconnect();
    if (m_portCounter >= kLastPort)
        StartNewPass();
    ShowState(false, "Searching...", "ICO_CONNECT_SEARCH");
    m_timerScan->StartOnce(kTickMilliseconds);
}

void CConnectDialog::OnTimer(wxTimerEvent&) {
    bool found = false;
    if (m_portCounter < kLastPort) {
        ++m_portCounter;
        found = m_reader->ScanPort(m_portCounter);
    }
    ++m_stepCounter;
    m_gaugeScan->SetValue(m_stepCounter);

    if (found) {
        char readerName[kReaderNameCapacity] = {};
        m_reader->GetReaderName(readerName);
        ShowState(true, FromAnsi(readerName), "ICO_CONNECT_FOUND");
    } else if (m_portCounter >= kLastPort) {
        ShowState(false, "Not Found", "ICO_CONNECT_FAIL");
    } else {
        m_timerScan->StartOnce(kTickMilliseconds);
    }
}

void CConnectDialog::OnButtonOk(wxCommandEvent&) {
    Finish(wxID_OK);
}

void CConnectDialog::OnClose(wxCloseEvent&) {
    // Only a confirmed reader stays connected.
    m_reader->Disconnect();
    Finish(wxID_CLOSE);
}

void CConnectDialog::Finish(int returnCode) {
    m_timerScan->Stop();
    // The opener deletes the dialog after ShowModal(), so ending the modal loop is all that is left to do.
    EndDialog(returnCode);
}
