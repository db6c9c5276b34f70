/*
 * Declares the history dialog's two controls and its two event hooks, which a derived class uses
 * to fill the text and to react to closing.
 */
#pragma once
// Generated-style base of the history dialog: the history text and an OK button.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

class wxHistoryDialog : public wxDialog {
public:
    explicit wxHistoryDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "History",
                             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 600),
                             long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER |
                                          wxSTAY_ON_TOP);
    ~wxHistoryDialog() override;

protected:
    wxTextCtrl* m_textCtrlHistory;
    wxButton* m_buttonOk;

    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    // Skipping alone does not close the dialog, because the button does not carry the standard
    // wxID_OK id.
    virtual void OnOk(wxCommandEvent& event) { event.Skip(); }
};
