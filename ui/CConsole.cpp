#include "CConsole.h"

#include "ConsoleOwner.h"
#include "Pictures.h"
#include "TextConv.h"
#include "WindowFonts.h"

#include <wx/colour.h>

namespace {
constexpr int kConsoleStylePoints = 8;
}

CConsole::CConsole(wxWindow* parent, ConsoleOwner* owner)
    : wxConsoleFrame(parent), m_mainFrame(owner), m_paused(false) {
    SetIcons(AppIcons());
    m_pendingText.clear();
    m_textCtrlConsole->Clear();

    m_textStyle.SetTextColour(wxTheColourDatabase->Find("BLUE"));
    m_textStyle.SetFont(TeletypeFont(kConsoleStylePoints), wxTEXT_ATTR_FONT);
    m_textCtrlConsole->SetDefaultStyle(m_textStyle);
}

CConsole::~CConsole() = default;

void CConsole::Append(const char* text) {
    Append(FromAnsi(text));
}

void CConsole::Append(const wxString& text) {
    if (m_paused) {
        m_pendingText += text;
        return;
    }
    ShowText(text);
}

void CConsole::ShowText(const wxString& text) {
    m_textCtrlConsole->AppendText(text);
    // AppendText follows the end only while the view already sits at the bottom; the console always shows
    // its newest text, and one line back from the empty line after the last "\n" shows the last text line.
    m_textCtrlConsole->ShowPosition(m_textCtrlConsole->GetLastPosition());
    m_textCtrlConsole->ScrollLines(-1);
}

void CConsole::OnToolPause(wxCommandEvent& event) {
    if (event.IsChecked()) {
        m_pendingText.clear();
        m_paused = true;
        return;
    }
    ShowText(m_pendingText);
    m_paused = false;
}

void CConsole::OnToolClear(wxCommandEvent&) {
    m_pendingText.clear();
    m_textCtrlConsole->Clear();
}

void CConsole::OnClose(wxCloseEvent&) {
    // Closing only hides; the window lives as long as its main window.
    if (m_mainFrame != nullptr)
        m_mainFrame->ShowConsole(false);
    else
        Hide();
}
