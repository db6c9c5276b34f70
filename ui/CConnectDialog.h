#pragma once
// Connect dialog: scans COM1 to COM9, one port per timer tick, until a reader answers. Each port is tried
// on the reader thread; the dialog and its gauge stay live meanwhile.

#include "GuiMailbox.h"
#include "wxConnectDialog.h"

#include <memory>
#include <string>
#include <wx/timer.h>

class ReaderWorker;

class CConnectDialog : public wxConnectDialog {
public:
    static constexpr int kLastPort = 9;

    CConnectDialog(wxWindow* parent, ReaderWorker& worker);
    ~CConnectDialog() override;

    // The reader found, in the program's 8-bit code page ("" when none).
    const std::string& ReaderName() const { return m_readerName; }

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnButtonScan(wxCommandEvent& event) override;
    void OnButtonOk(wxCommandEvent& event) override;
    virtual void OnTimer(wxTimerEvent& event);

    ReaderWorker& m_worker;
    wxTimer m_timerScan;
    int m_portCounter = 0;
    int m_stepCounter = 0;

private:
    void ShowState(bool okEnabled, const wxString& text, const char* picture);
    void StartNewPass();
    void PortScanned(bool found, const std::string& readerName);
    void Finish(int returnCode);

    std::string m_readerName;
    std::shared_ptr<GuiMailbox> m_mailbox;
};
