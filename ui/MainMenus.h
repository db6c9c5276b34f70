#pragma once
// The main window's menu bar and tool bar: built here; the window enables, checks and binds the items.

class wxFrame;
class wxMenuItem;
class wxToolBar;

struct MainMenus {
    // Exit and About use the stock ids, for the menu item and the tool alike.
    enum ToolId { kToolConnect = 1000, kToolConsole = 1001 };

    wxMenuItem* connect = nullptr;
    wxMenuItem* reconnect = nullptr;
    wxMenuItem* reconnectAtStart = nullptr;
    wxMenuItem* exportMeasurements = nullptr;
    wxMenuItem* nameRun = nullptr;          // the run's session name in the history
    wxMenuItem* csvByteOrderMark = nullptr; // CSV exports begin with a UTF-8 byte-order mark
    wxMenuItem* inventory = nullptr;
    wxMenuItem* startMeasurement = nullptr;
    wxMenuItem* getResults = nullptr;
    wxMenuItem* tagSetup = nullptr;
    wxMenuItem* console = nullptr;
    wxMenuItem* history = nullptr;
    wxToolBar* toolBar = nullptr;

    // Gives frame its menu bar and tool bar.
    static MainMenus Build(wxFrame* frame);

    // Presses or releases the connect or console tool and shows its picture for that state. The picture
    // is drawn only when the state changes: drawing it costs more than the whole rest of the call.
    void ShowToolOn(ToolId tool, bool on);

private:
    bool m_connectOn = false; // the state the tool's picture shows
    bool m_consoleOn = false;
};
