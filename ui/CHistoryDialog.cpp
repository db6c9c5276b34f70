/*
 * Writes the program's history into a text control, piece by piece, in a heading, a section and a
 * body style. The constructor passes the dialog's own control to FillHistory, which uses no dialog
 * state.
 */
#include "CHistoryDialog.h"

#include "Pictures.h"
#include "ProgramInfo.h"
#include "WindowFonts.h"

#include <initializer_list>

namespace {

constexpr int kHeadingPoints = 12;
constexpr int kBodyPoints = 10;

wxTextAttr Style(const char* colour, int points, bool bold, bool underlined) {
    wxTextAttr style;
    style.SetTextColour(wxTheColourDatabase->Find(colour));
    // The flag marks the font's properties as set, so body text also switches off the bold and
    // underline of the style before it.
    style.SetFont(TeletypeFont(points, bold, underlined), wxTEXT_ATTR_FONT);
    return style;
}

void Write(wxTextCtrl* text, const wxTextAttr& style, std::initializer_list<wxString> pieces) {
    // AppendText uses the default style in force, so this comes first; text already written keeps
    // its look.
    text->SetDefaultStyle(style);
    for (const wxString& piece : pieces)
        text->AppendText(piece);
}

} // namespace

CHistoryDialog::CHistoryDialog(wxWindow* parent) : wxHistoryDialog(parent) {
    SetIcons(AppIcons());
    FillHistory(m_textCtrlHistory);
}

void CHistoryDialog::FillHistory(wxTextCtrl* text) {
    const wxTextAttr heading = Style("BLUE", kHeadingPoints, true, true);
    const wxTextAttr section = Style("BLACK", kBodyPoints, true, true);
    const wxTextAttr body = Style("BLACK", kBodyPoints, false, false);

    Write(text, heading, {kProgramName, " - History\n", "\n"});
    Write(text, section, {"Tested Reader\n", "\n"});
    Write(text, body, {"  TORVEXA QLR-6400\n", "\n"});
    Write(text, section, {"Tested Reader DLL\n", "\n"});
    Write(text, body, {"\n"});
    Write(text, section, {"Version v1.0\n", "\n"});
    Write(text, body, {"  Added TORVEXA Reader DLL via USB support\n", "\n"});
    Write(text, body, {"...on development...\n"});
    // Appending leaves the insertion point at the end; position 0 takes the reader back to the
    // heading.
    text->SetInsertionPoint(0);
}

// The opener owns the dialog, so ending the modal loop is all that is left to do.
void CHistoryDialog::OnOk(wxCommandEvent&) {
    EndDialog(wxID_OK);
}

void CHistoryDialog::OnClose(wxCloseEvent&) {
    EndDialog(wxID_CLOSE);
}
