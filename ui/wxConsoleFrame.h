/*
 * Declares the console window as protected control pointers plus virtual handlers that pass their
 * event on, so a derived class overrides just the commands it acts on.
 */
#pragma once
// Generated-style base of the reader console window: menu, tool bar, status bar and the text control.

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

class wxConsoleFrame : public wxFrame {
public:
    // The constructor creates the tools and binds the handlers by these values, so they must stay
    // distinct from each other.
    enum ToolId { ID_TOOL_PAUSE = 1000, ID_TOOL_CLEAR = 1001, ID_SAVE_CONSOLE = 1002 };

    explicit wxConsoleFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                            const wxString& title = "Reader Console", const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxSize(500, 300),
                            long style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                                         wxCLOSE_BOX | wxRESIZE_BORDER);
    ~wxConsoleFrame() override;

protected:
    // The frame owns these controls and destroys them with itself; derived classes must not delete
    // them.
    wxMenuBar* m_menuBar;
    wxToolBar* m_toolBar;
    wxStatusBar* m_statusBar;
    wxTextCtrl* m_textCtrlConsole;

    // Skipping lets the default close handling run, which destroys the frame; an override that
    // does not skip must hide or destroy it itself.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnToolPause(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolClear(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveConsole(wxCommandEvent& event) { event.Skip(); }
};
