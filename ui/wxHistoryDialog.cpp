/*
 * Builds the history dialog in its constructor: a read-only text control above a full-width OK
 * button. The text is left empty for a derived class to fill, and both events go to virtual
 * methods it can override.
 */
#include "wxHistoryDialog.h"

#include "WindowFonts.h"

namespace {
constexpr int kBorder = 5;
constexpr int kButtonHeight = 40;
} // namespace

wxHistoryDialog::wxHistoryDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetFont(WindowFont());
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    m_textCtrlHistory =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER,
                       wxDefaultValidator, "text");
    m_textCtrlHistory->SetFont(LabelFont(10, true));
    // Proportion 1 gives the text all spare height; the button below has 0 and keeps its own.
    sizer->Add(m_textCtrlHistory, 1, wxEXPAND | wxALL, kBorder);

    m_buttonOk = new wxButton(this, wxID_ANY, "OK", wxDefaultPosition, wxSize(-1, kButtonHeight), 0,
                              wxDefaultValidator, "button");
    m_buttonOk->SetFont(LabelFont(12, true));
    sizer->Add(m_buttonOk, 0, wxEXPAND | wxALL, kBorder);

    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);

    Bind(wxEVT_CLOSE_WINDOW, &wxHistoryDialog::OnClose, this);
    // The button's id is wxID_ANY, not wxID_OK, so the dialog's built-in OK handling does not
    // apply and closing is up to OnOk.
    m_buttonOk->Bind(wxEVT_BUTTON, &wxHistoryDialog::OnOk, this);
}

wxHistoryDialog::~wxHistoryDialog() = default;
