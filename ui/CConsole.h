#pragma once
// The reader console: shows the lines the reader session logs, can pause (keeping what arrives), clear and
// save. It keeps only the newest lines (a ConsoleRing); while hidden or paused the lines only go into the
// ring, and the text view catches up when it is shown again. The lines of one event-loop turn reach the
// view together, with one scroll.

#include "ConsoleRing.h"
#include "ConsoleSink.h"
#include "FilePrompts.h"
#include "wxConsoleFrame.h"

#include <cstdint>

class ConsoleOwner;

class CConsole : public wxConsoleFrame, public ConsoleSink {
public:
    // parent: the owning main window; owner: the object that shows and hides this window (normally the
    // same); lineLimit: how many of the newest lines are kept (see ConsoleRing).
    CConsole(wxWindow* parent, ConsoleOwner* owner, std::size_t lineLimit = ConsoleRing::kDefaultLines);
    ~CConsole() override;

    void Append(const char* text) override;
    bool Show(bool show = true) override;

    bool IsPaused() const { return m_paused; }
    const ConsoleRing& Lines() const { return m_ring; }
    // What the text view shows, and whether it shows every kept line (nothing waits for the next turn).
    wxString GetDisplayedText() const { return m_textCtrlConsole->GetValue(); }
    bool IsViewCurrent() const { return m_viewEndLine == m_ring.EndLine() && !m_updatePosted; }

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnToolPause(wxCommandEvent& event) override;
    void OnToolClear(wxCommandEvent& event) override;
    void OnSaveConsole(wxCommandEvent& event) override;

private:
    void PostViewUpdate();
    void UpdateView();
    FilePrompts& Prompts();

    ConsoleOwner* m_mainFrame;
    DialogPrompts m_dialogs;
    ConsoleRing m_ring;
    // The view shows the ring's text from byte offset m_viewStartOffset up to the line m_viewEndLine.
    uint64_t m_viewStartOffset = 0;
    uint64_t m_viewEndLine = 0;
    bool m_updatePosted = false;
    wxTextAttr m_textStyle;
    bool m_paused;
};
