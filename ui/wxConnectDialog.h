#pragma once
// Generated-style base of the connect dialog: state picture, reader text, scan gauge and two buttons.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

class wxConnectDialog : public wxDialog {
public:
    explicit wxConnectDialog(wxWindow* parent, wxWindowID id = wxID_ANY,
                             const wxString& title = "Connect Reader", const wxPoint& pos = wxDefaultPosition,
                             const wxSize& size = wxSize(300, 289),
                             long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxSTAY_ON_TOP);
    ~wxConnectDialog() override;

protected:
    wxStaticBitmap* m_bitmapConnect;
    wxTextCtrl* m_textCtrlReader;
    wxGauge* m_gaugeScan;
    wxButton* m_buttonScan;
    wxButton* m_buttonOk;

    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnButtonScan(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonOk(wxCommandEvent& event) { event.Skip(); }
};
