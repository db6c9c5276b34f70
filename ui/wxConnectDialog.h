#pragma once
// Generated-style base of the connect dialog: state picture, reader text, scan gauge, the device box with
// its Connect button next to Scan, and OK and Cancel.

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

class wxConnectDialog : public wxDialog {
public:
    explicit wxConnectDialog(wxWindow* parent, wxWindowID id = wxID_ANY,
                             const wxString& title = "Connect Reader", const wxPoint& pos = wxDefaultPosition,
                             const wxSize& size = wxDefaultSize,
                             long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxSTAY_ON_TOP);
    ~wxConnectDialog() override;

protected:
    wxStaticBitmap* m_bitmapConnect;
    wxTextCtrl* m_textCtrlReader;
    wxGauge* m_gaugeScan;
    wxButton* m_buttonScan;
    wxComboBox* m_comboDevice;
    wxButton* m_buttonConnect;
    wxButton* m_buttonOk;
    wxButton* m_buttonCancel;

    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnButtonScan(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonConnect(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonOk(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonCancel(wxCommandEvent& event) { event.Skip(); }
};
