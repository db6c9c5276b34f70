#include "CConsole.h"

#include "ConsoleOwner.h"
#include "DataStatus.h"
#include "Pictures.h"
#include "TextConv.h"
#include "WindowFonts.h"

#include <wx/colour.h>

namespace {
constexpr int kConsoleStylePoints = 8;

// The data module speaks UTF-8; a file name that is not falls back to the system's encoding.
wxString FromData(const std::string& text) {
    const wxString converted = wxString::FromUTF8(text);
    return converted.empty() && !text.empty() ? wxString(text.c_str(), wxConvLibc) : converted;
}
} // namespace

CConsole::CConsole(wxWindow* parent, ConsoleOwner* owner, std::size_t lineLimit)
    : wxConsoleFrame(parent), m_mainFrame(owner), m_ring(lineLimit), m_paused(false) {
    SetIcons(AppIcons());
    m_textCtrlConsole->Clear();

    m_textStyle.SetTextColour(wxTheColourDatabase->Find("BLUE"));
    m_textStyle.SetFont(TeletypeFont(kConsoleStylePoints), wxTEXT_ATTR_FONT);
    m_textCtrlConsole->SetDefaultStyle(m_textStyle);
}

CConsole::~CConsole() = default;

void CConsole::Append(const char* text) {
    m_ring.Push(text);
    // A hidden or paused console does no text work at all: the view catches up from the ring.
    if (IsShown() && !m_paused)
        PostViewUpdate();
}

bool CConsole::Show(bool show) {
    const bool changed = wxConsoleFrame::Show(show);
    if (show)
        UpdateView();
    return changed;
}

void CConsole::PostViewUpdate() {
    if (m_updatePosted)
        return;
    m_updatePosted = true;
    CallAfter(&CConsole::UpdateView);
}

void CConsole::UpdateView() {
    m_updatePosted = false;
    if (!IsShown() || m_paused)
        return;
    if (m_viewEndLine < m_ring.FirstLine()) {
        // Every line shown, and more, has left the ring meanwhile.
        m_textCtrlConsole->Clear();
        m_viewStartOffset = m_ring.FirstOffset();
        m_viewEndLine = m_ring.FirstLine();
    } else if (m_viewStartOffset < m_ring.FirstOffset()) {
        // One character a byte (Windows-1252), so the ring's offsets are the view's positions.
        m_textCtrlConsole->Remove(0, static_cast<long>(m_ring.FirstOffset() - m_viewStartOffset));
        m_viewStartOffset = m_ring.FirstOffset();
    }
    if (m_viewEndLine == m_ring.EndLine())
        return;
    std::string text;
    m_ring.AppendText(m_viewEndLine, text);
    m_viewEndLine = m_ring.EndLine();
    m_textCtrlConsole->AppendText(FromAnsi(text));
    // AppendText follows the end only while the view already sits at the bottom; the console always shows
    // its newest text, and one line back from the empty line after the last "\n" shows the last text line.
    m_textCtrlConsole->ShowPosition(m_textCtrlConsole->GetLastPosition());
    m_textCtrlConsole->ScrollLines(-1);
}

void CConsole::OnToolPause(wxCommandEvent& event) {
    m_paused = event.IsChecked();
    if (!m_paused)
        UpdateView();
}

void CConsole::OnToolClear(wxCommandEvent&) {
    m_ring.Clear();
    m_textCtrlConsole->Clear();
    m_viewStartOffset = m_ring.FirstOffset();
    m_viewEndLine = m_ring.EndLine();
}

FilePrompts& CConsole::Prompts() {
    FilePrompts* owners = m_mainFrame != nullptr ? m_mainFrame->ConsolePrompts() : nullptr;
    return owners != nullptr ? *owners : m_dialogs;
}

void CConsole::OnSaveConsole(wxCommandEvent&) {
    const wxString title = "Save Console";
    const FilePrompts::SaveChoice choice =
        Prompts().ChooseSavePath(this, title, "console.txt", "Text, UTF-8 (*.txt)|*.txt");
    if (choice.path.empty())
        return;
    const std::string path(choice.path.mb_str(*wxConvFileName));
    DataStatus status = m_ring.Save(path, false);
    if (status.Error() == DataError::Exists) {
        if (!Prompts().ConfirmReplace(this, choice.path)) {
            SetStatusText(choice.path + " kept as it was");
            return;
        }
        status = m_ring.Save(path, true);
    }
    if (!status) {
        SetStatusText(FromData(status.Message()));
        Prompts().ShowError(this, title, FromData(status.Message()));
        return;
    }
    SetStatusText(wxString::Format("%zu lines saved to %s", m_ring.Size(), choice.path));
}

void CConsole::OnClose(wxCloseEvent&) {
    // Closing only hides; the window lives as long as its main window.
    if (m_mainFrame != nullptr)
        m_mainFrame->ShowConsole(false);
    else
        Hide();
}
