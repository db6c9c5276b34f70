#pragma once
// Generated-style base of the main window: builds menus, tools, status bar and the three pages,
// and binds every event to a virtual handler that the derived CMainFrame overrides.

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

class wxMainFrame : public wxFrame {
public:
    enum ToolId { ID_TOOL_CONNECT = 1000, ID_TOOL_CONSOLE = 1001, ID_TOOL_ABOUT = 1002, ID_TOOL_EXIT = 1003 };
    // The note on the inventory and Results pages while a measurement keeps the other operations waiting.
    static const char* const kReaderHeldText;

    explicit wxMainFrame(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "App Name",
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(708, 634),
                         long style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX |
                                      wxRESIZE_BORDER | wxCLIP_CHILDREN);
    ~wxMainFrame() override;

protected:
    wxMenuBar* m_menubar;
    wxMenu* m_menuFile;
    wxMenuItem* m_menuItemConnect;
    wxMenuItem* m_menuItemExit;
    wxMenu* m_menuOptions;
    wxMenuItem* m_menuItemConsole;
    wxMenu* m_menuHelp;
    wxMenuItem* m_menuItemHistory;
    wxMenuItem* m_menuItemAbout;
    wxToolBar* m_toolBar;
    wxStatusBar* m_statusBar;
    wxAuiNotebook* m_notebook;

    // Page "Tag Inventory"
    wxPanel* m_panelInventory;
    wxButton* m_buttonInventory;
    wxGauge* m_gaugeInventory;
    wxCheckBox* m_checkBoxContinuousInventory;
    wxStaticText* m_staticTextUid;
    wxStaticBitmap* m_bitmapInventory;
    wxTextCtrl* m_textCtrlUid;
    wxStaticText* m_staticTextFlags;
    wxStaticText* m_staticTextAfi;
    wxTextCtrl* m_textCtrlAfi;
    wxStaticText* m_staticTextDsfid;
    wxTextCtrl* m_textCtrlDsfid;
    wxButton* m_buttonReaderDefault;
    wxStaticText* m_staticTextInventoryHeld;

    // Page "Temparature Measurement"
    wxPanel* m_panelMeasurement;
    wxButton* m_buttonConfigureTag;
    wxButton* m_buttonRf;
    wxButton* m_buttonStartMeasurement;
    wxCheckBox* m_checkBoxContinuous;
    wxTextCtrl* m_textCtrlInterval;
    wxStaticText* m_staticTextIntervalUnit;
    wxTextCtrl* m_textCtrlStatus;
    wxTextCtrl* m_textCtrlTemperature;
    wxStaticText* m_staticTextLoadTime;
    wxTextCtrl* m_textCtrlLoadTime;
    wxStaticText* m_staticTextLoadTimeUnit;

    // Page "Results"
    wxPanel* m_panelResults;
    wxButton* m_buttonGetResults;
    wxGauge* m_gaugeResults;
    wxStaticText* m_staticTextResultsHeld;
    wxTextCtrl* m_textCtrlResults;

    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnConnectReader(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExit(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReaderConsole(wxCommandEvent& event) { event.Skip(); }
    virtual void OnHistory(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAbout(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPageChanged(wxAuiNotebookEvent& event) { event.Skip(); }
    virtual void OnButtonInventory(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonReaderDefault(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonConfigureTag(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonRf(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonStartMeasurement(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonGetResults(wxCommandEvent& event) { event.Skip(); }
    virtual void OnResultsFocus(wxFocusEvent& event) { event.Skip(); }

private:
    void BuildMenuBar();
    void BuildToolBar();
    void BuildStatusBar();
    wxPanel* NewPage();
    void AddPage(wxPanel* page, wxSizer* pageSizer, const wxString& text, bool selected);
    void BuildInventoryPage();
    void BuildMeasurementPage();
    void BuildResultsPage();
    void GrowToFitPages();
    void BindEvents();
};
