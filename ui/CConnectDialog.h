#pragma once
// Connect dialog: scans COM1 to COM9, one port per timer tick, until a reader answers.

#include "wxConnectDialog.h"

#include <wx/timer.h>

class CReader;

class CConnectDialog : public wxConnectDialog {
public:
    static constexpr int kLastPort = 9;

    CConnectDialog(wxWindow* parent, CReader* reader);
    ~CConnectDialog() override;

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnButtonScan(wxCommandEvent& event) override;
    void OnButtonOk(wxCommandEvent& event) override;
    virtual void OnTimer(wxTimerEvent& event);

    CReader* m_reader;
    wxTimer* m_timerScan;
    int m_portCounter;
    int m_stepCounter;

private:
    void ShowState(bool okEnabled, const wxString& text, const char* picture);
    void StartNewPass();
    void Finish(int returnCode);
};
