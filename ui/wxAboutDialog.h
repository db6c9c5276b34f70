/*
 * Leaves behaviour to a derived class: the constructor creates the controls and binds three events
 * to virtual handlers, which a subclass overrides as it needs.
 */
#pragma once
// Generated-style base of the about dialog: logo, program name and version, maker and link.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

class wxAboutDialog : public wxDialog {
public:
    explicit wxAboutDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "About",
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(340, 441),
                           long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER |
                                        wxSTAY_ON_TOP);
    ~wxAboutDialog() override;

protected:
    // Set in the constructor and owned by the dialog as child windows; never delete them directly.
    wxStaticBitmap* m_bitmapLogo;
    wxStaticLine* m_staticline1;
    wxStaticText* m_staticTextAppName;
    wxStaticText* m_staticTextAppVersion;
    wxStaticLine* m_staticline2;
    wxStaticText* m_staticTextCompany;
    wxStaticText* m_staticTextAddress;
    wxStaticText* m_staticTextPhone;
    wxHyperlinkCtrl* m_hyperlink;
    wxStaticLine* m_staticline3;
    wxButton* m_buttonOk;

    // Skipping passes the event on, so by default wxDialog's own close handling runs, while a
    // click on the logo or OK has no effect of its own.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnLogoClick(wxMouseEvent& event) { event.Skip(); }
    virtual void OnOk(wxCommandEvent& event) { event.Skip(); }
};
