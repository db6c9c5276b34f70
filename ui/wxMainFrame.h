/*
 * Holds the shared widget pointers and default event handlers of a frame that gets its controls in
 * two stages. The members start out null, and those of the measurement and Results pages are
 * filled by BuildLaterPages, which may run well after construction. LaterPagesBuilt reports which
 * stage the frame is in, and OnLaterPagesBuilt lets a subclass set up the new controls. A subclass
 * that touches a member of those two pages earlier dereferences null.
 */
#pragma once
// Generated-style base of the main window: builds menus, tools, status bar and the three pages,
// and binds every event to a virtual handler that the derived CMainFrame overrides.

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

// Pointers to these two classes are all the header needs, so a source file that calls into them
// must include their own headers.
class CBankView;
class CTimePlot;

class wxMainFrame : public wxFrame {
public:
    // The fixed ids let a handler or an enable call address a tool by number. They are positive
    // and lie below wxWidgets' own stock range, which starts at 4999, so they clash neither with
    // stock ids nor with the negative ones that wxID_ANY produces.
    enum ToolId { ID_TOOL_CONNECT = 1000, ID_TOOL_CONSOLE = 1001, ID_TOOL_ABOUT = 1002, ID_TOOL_EXIT = 1003 };
    // The note on the inventory and Results pages while a measurement keeps the other operations waiting.
    static const char* const kReaderHeldText;

    // The default style is wxDEFAULT_FRAME_STYLE without wxMAXIMIZE_BOX: the border can be
    // dragged, but there is no maximize button. A virtual called while this constructor runs
    // reaches the version in this class, not the override.
    explicit wxMainFrame(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "App Name",
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(708, 634),
                         long style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX |
                                      wxRESIZE_BORDER | wxCLIP_CHILDREN);
    ~wxMainFrame() override;

    // Gives the measurement and Results pages their controls now, if they have none yet.
    void BuildLaterPages();
    // Check this before using a control of the measurement or Results page from code that can run
    // early, such as a timer or a menu handler.
    bool LaterPagesBuilt() const { return m_laterPagesBuilt; }

protected:
    // None of these pointers owns its object. wxWidgets deletes child windows with their parent,
    // and menus with the menu bar they are attached to, so a subclass must not delete them.
    wxMenuBar* m_menubar = nullptr;
    wxMenu* m_menuFile = nullptr;
    wxMenuItem* m_menuItemConnect = nullptr;
    wxMenuItem* m_menuItemExportMeasurements = nullptr;
    wxMenuItem* m_menuItemReconnect = nullptr;
    wxMenuItem* m_menuItemReconnectAtStart = nullptr;
    wxMenuItem* m_menuItemExit = nullptr;
    wxMenu* m_menuTag = nullptr;
    wxMenuItem* m_menuItemInventory = nullptr;
    wxMenuItem* m_menuItemStartMeasurement = nullptr;
    wxMenuItem* m_menuItemGetResults = nullptr;
    wxMenuItem* m_menuItemTagSetup = nullptr;
    wxMenu* m_menuOptions = nullptr;
    wxMenuItem* m_menuItemConsole = nullptr;
    wxMenu* m_menuHelp = nullptr;
    wxMenuItem* m_menuItemHistory = nullptr;
    wxMenuItem* m_menuItemAbout = nullptr;
    wxToolBar* m_toolBar = nullptr;
    wxStatusBar* m_statusBar = nullptr;
    wxAuiNotebook* m_notebook = nullptr;

    // Page "Tag Inventory"
    wxPanel* m_panelInventory = nullptr;
    wxButton* m_buttonInventory = nullptr;
    wxGauge* m_gaugeInventory = nullptr;
    wxCheckBox* m_checkBoxContinuousInventory = nullptr;
    wxStaticText* m_staticTextUid = nullptr;
    wxStaticBitmap* m_bitmapInventory = nullptr;
    wxTextCtrl* m_textCtrlUid = nullptr;
    wxStaticText* m_staticTextFlags = nullptr;
    wxStaticText* m_staticTextAfi = nullptr;
    wxTextCtrl* m_textCtrlAfi = nullptr;
    wxStaticText* m_staticTextDsfid = nullptr;
    wxTextCtrl* m_textCtrlDsfid = nullptr;
    wxButton* m_buttonReaderDefault = nullptr;
    wxStaticText* m_staticTextInventoryHeld = nullptr;

    // Page "Temparature Measurement"
    wxPanel* m_panelMeasurement = nullptr;
    wxButton* m_buttonConfigureTag = nullptr;
    wxButton* m_buttonTagSetup = nullptr;
    wxButton* m_buttonRf = nullptr;
    wxButton* m_buttonStartMeasurement = nullptr;
    wxCheckBox* m_checkBoxContinuous = nullptr;
    wxTextCtrl* m_textCtrlInterval = nullptr;
    wxStaticText* m_staticTextIntervalUnit = nullptr;
    wxTextCtrl* m_textCtrlStatus = nullptr;
    wxTextCtrl* m_textCtrlTemperature = nullptr;
    wxStaticText* m_staticTextLoadTime = nullptr;
    wxTextCtrl* m_textCtrlLoadTime = nullptr;
    wxStaticText* m_staticTextLoadTimeUnit = nullptr;
    wxStaticText* m_staticTextSession = nullptr;
    wxChoice* m_choiceSession = nullptr;
    CTimePlot* m_plotHistory = nullptr;

    // Page "Results"
    wxPanel* m_panelResults = nullptr;
    wxButton* m_buttonGetResults = nullptr;
    wxGauge* m_gaugeResults = nullptr;
    wxStaticText* m_staticTextResultsHeld = nullptr;
    wxButton* m_buttonSaveReport = nullptr;
    wxButton* m_buttonExportSamples = nullptr;
    wxButton* m_buttonSaveImage = nullptr;
    wxButton* m_buttonOpenImage = nullptr;
    CTimePlot* m_plotSamples = nullptr;
    wxListCtrl* m_listSummary = nullptr;
    wxTextCtrl* m_textCtrlResults = nullptr;
    CBankView* m_listBanks = nullptr;

    // Skip passes the event on to wxFrame, whose default is to destroy the window. An override
    // that wants to keep the window open must leave out Skip and veto the event when CanVeto
    // allows it.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnConnectReader(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReconnect(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReconnectAtStart(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExit(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExportMeasurements(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSessionChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReaderConsole(wxCommandEvent& event) { event.Skip(); }
    virtual void OnHistory(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAbout(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPageChanged(wxAuiNotebookEvent& event) { event.Skip(); }
    virtual void OnButtonInventory(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonReaderDefault(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonConfigureTag(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonTagSetup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonRf(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonStartMeasurement(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonGetResults(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonSaveReport(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonExportSamples(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonSaveImage(wxCommandEvent& event) { event.Skip(); }
    virtual void OnButtonOpenImage(wxCommandEvent& event) { event.Skip(); }
    // Focus events do not travel up to parent windows, so this has to be bound on the control
    // itself. An override should still call Skip, since the native control needs the event for its
    // own focus handling.
    virtual void OnResultsFocus(wxFocusEvent& event) { event.Skip(); }
    // The measurement and Results pages have just got their controls.
    virtual void OnLaterPagesBuilt() {}

private:
    void BuildMenuBar();
    void BuildToolBar();
    void BuildStatusBar();
    wxPanel* NewPage();
    void FillPage(wxPanel* page, wxSizer* pageSizer);
    void AddPage(wxPanel* page, wxSizer* pageSizer, const wxString& text, bool selected);
    void BuildInventoryPage();
    void BuildMeasurementPage();
    void BuildResultsPage();
    void GrowToFitPages();
    void BindEvents();
    // Kept apart from BindEvents because Bind needs an existing control, and those of the later
    // pages are null until they are built.
    void BindLaterPageEvents();

    // Private, so a subclass can read the state through LaterPagesBuilt but cannot change it.
    bool m_laterPagesBuilt = false;
};
