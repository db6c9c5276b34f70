#pragma once
// Connect dialog: "Scan" tries COM1 to COM9, one port per timer tick, until a reader answers, and can be
// stopped between ports; "Connect" tries the device or address in the box (the machine's serial devices
// by their stable names, the remembered reader first). Each try runs on the reader thread; the dialog and
// its gauge stay live meanwhile. OK keeps the reader found; Cancel, Escape and the close box let it go.

#include "GuiMailbox.h"
#include "ReaderConnection.h"
#include "wxConnectDialog.h"

#include <memory>
#include <string>
#include <wx/timer.h>

class ReaderWorker;

class CConnectDialog : public wxConnectDialog {
public:
    static constexpr int kLastPort = 9;

    // remembered: the reader connected last time ("" when none), offered first.
    CConnectDialog(wxWindow* parent, ReaderWorker& worker, const std::string& remembered = {});
    ~CConnectDialog() override;

    // The reader found, in the program's 8-bit code page ("" when none).
    const std::string& ReaderName() const { return m_readerName; }
    // The link it was found on: "COM3", a device path or an address ("" when none).
    const std::string& LinkName() const { return m_linkName; }

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnButtonScan(wxCommandEvent& event) override;
    void OnButtonConnect(wxCommandEvent& event) override;
    void OnButtonOk(wxCommandEvent& event) override;
    void OnButtonCancel(wxCommandEvent& event) override;
    virtual void OnTimer(wxTimerEvent& event);

    ReaderWorker& m_worker;
    wxTimer m_timerScan;
    int m_portCounter = 0;
    int m_stepCounter = 0;

private:
    void ShowState(bool okEnabled, const wxString& text, const char* picture);
    void ShowSearching(bool searching);
    void LetReaderGo();
    void StartNewPass();
    void PortScanned(int port, const ConnectOutcome& outcome);
    void NameTried(const std::string& linkName, const ConnectOutcome& outcome);
    void EndWithoutReader(int returnCode);
    void Finish(int returnCode);

    std::string m_readerName;
    std::string m_linkName;
    std::string m_passProblem; // the first port of this pass that is there but failed, and why
    bool m_scanning = false;   // a pass runs: Scan shows "Stop"
    bool m_portBusy = false;   // a port is being tried on the reader thread
    bool m_stopWanted = false; // Stop was pressed while a port was tried
    std::shared_ptr<GuiMailbox> m_mailbox;
};
