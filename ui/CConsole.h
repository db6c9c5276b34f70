#pragma once
// The reader console: shows every line the reader session logs, can pause (keeping what arrives) and clear.

#include "ConsoleSink.h"
#include "wxConsoleFrame.h"

class ConsoleOwner;

class CConsole : public wxConsoleFrame, public ConsoleSink {
public:
    // parent: the owning main window; owner: the object that shows and hides this window (normally the same).
    CConsole(wxWindow* parent, ConsoleOwner* owner);
    ~CConsole() override;

    void Append(const char* text) override;
    void Append(const wxString& text);

    bool IsPaused() const { return m_paused; }
    wxString GetDisplayedText() const { return m_textCtrlConsole->GetValue(); }

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnToolPause(wxCommandEvent& event) override;
    void OnToolClear(wxCommandEvent& event) override;

private:
    void ShowText(const wxString& text);

    ConsoleOwner* m_mainFrame;
    wxString m_pendingText;
    wxTextAttr m_textStyle;
    bool m_paused;
};
