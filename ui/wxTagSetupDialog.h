#pragma once
// Generated-style base of the tag setup dialog: the logging setup grouped as data loggers show it (start,
// interval, limits, what is logged), the changes to be written, the outcome, and the buttons.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>

class wxTagSetupDialog : public wxDialog {
public:
    explicit wxTagSetupDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Tag Setup",
                              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                              long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    ~wxTagSetupDialog() override;

protected:
    // Start
    wxTextCtrl* m_textCtrlStart;
    wxButton* m_buttonNow;
    wxSpinCtrl* m_spinDelay;
    wxCheckBox* m_checkBoxStartLogging;
    // Interval
    wxSpinCtrl* m_spinInterval;
    wxSpinCtrl* m_spinAverage;
    // Limits
    wxTextCtrl* m_textCtrlHigh;
    wxTextCtrl* m_textCtrlLow;
    wxTextCtrl* m_textCtrlXLow;
    wxTextCtrl* m_textCtrlXHigh;
    wxTextCtrl* m_textCtrlYLow;
    wxTextCtrl* m_textCtrlYHigh;
    // What is logged
    wxCheckBox* m_checkBoxTemperature;
    wxRadioBox* m_radioTemperatureMode;
    wxCheckBox* m_checkBoxX;
    wxCheckBox* m_checkBoxXDifferential;
    wxCheckBox* m_checkBoxY;
    wxCheckBox* m_checkBoxYDifferential;
    wxCheckBox* m_checkBoxInterrupt;
    wxSpinCtrl* m_spinInterruptArea;
    wxSpinCtrl* m_spinInterruptTimer;
    wxSpinCtrl* m_spinInterruptAverage;
    // Outcome and buttons
    wxTextCtrl* m_textCtrlChanges;
    wxTextCtrl* m_textCtrlStatus;
    wxButton* m_buttonRead;
    wxButton* m_buttonWrite;
    wxButton* m_buttonClose;
    // The label that shows a field's change (check boxes are named in the list of changes instead).
    std::map<wxWindow*, wxWindow*> m_markOf;

    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnButtonNow(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonRead(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonWrite(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonClose(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFieldChanged(wxCommandEvent& event) { event.Skip(); }
};
