/*
 * Creates the menu bar and tool bar for a frame and hands back pointers to the items the window
 * has to reach later. No item gets a handler here; those with wxID_ANY are found through the
 * returned pointers, the tools through their ids. ShowToolOn then keeps a check tool's pressed
 * state and its picture in step.
 */
#include "MainMenus.h"

#include "Pictures.h"
#include "WindowFonts.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

MainMenus MainMenus::Build(wxFrame* frame) {
    MainMenus menus;
    auto* menubar = new wxMenuBar(0);
    menubar->SetFont(WindowFont());

    auto* file = new wxMenu();
    // The text after the tab is the item's accelerator, which wxWidgets takes from the label, so
    // changing it changes the key.
    menus.connect = file->AppendCheckItem(wxID_ANY, "&Connect Reader\tCtrl+O");
    menus.reconnect =
        file->Append(wxID_ANY, "&Reconnect\tCtrl+R", "Open the last reader again by its stable name");
    menus.reconnectAtStart = file->AppendCheckItem(wxID_ANY, "Reconnect at &Start",
                                                   "Open the last reader when the program starts");
    file->AppendSeparator();
    menus.exportMeasurements = file->Append(wxID_ANY, "&Export Measurements...");
    menus.nameRun = file->Append(wxID_ANY, "&Name This Run...");
    menus.csvByteOrderMark = file->AppendCheckItem(wxID_ANY, "CSV with &Byte-Order Mark (for spreadsheets)");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "E&xit\tAlt+F4");
    menubar->Append(file, "&File");

    auto* tag = new wxMenu();
    menus.inventory = tag->Append(wxID_ANY, "&Inventory\tCtrl+I");
    menus.startMeasurement = tag->Append(wxID_ANY, "Start &Measurement\tCtrl+M");
    menus.getResults = tag->Append(wxID_ANY, "&Get Monitor Results\tCtrl+G");
    menus.tagSetup = tag->Append(wxID_ANY, "Tag &Setup...");
    menubar->Append(tag, "&Tag");

    auto* options = new wxMenu();
    menus.console = options->AppendCheckItem(wxID_ANY, "Reader &Console");
    menubar->Append(options, "&Options");

    auto* help = new wxMenu();
    menus.history = help->Append(wxID_ANY, "&History\tF2");
    help->Append(wxID_ABOUT, "&About\tF1");
    menubar->Append(help, "&Help");
    // From here the frame owns the menu bar and with it the menus and items; the pointers in menus
    // are valid as long as those live.
    frame->SetMenuBar(menubar);

    wxToolBar* tools = frame->CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, wxID_ANY, "toolbar");
    tools->SetToolBitmapSize(wxSize(kToolPictureSize, kToolPictureSize));
    tools->SetFont(WindowFont());
    // The label stays empty, so the help text, shown as the tool's tip, is what names a tool and
    // its key.
    auto add = [tools](int id, const char* picture, wxItemKind kind, const wxString& help) {
        tools->AddTool(id, wxEmptyString, PictureBundle(picture, kToolPictureSize), wxNullBitmap, kind, help,
                       wxEmptyString);
    };
    add(kToolConnect, "ICO_CONNECT_OFF", wxITEM_CHECK, "Connect Reader (Ctrl+O)");
    add(kToolConsole, "ICO_CONSOLE_OFF", wxITEM_CHECK, "Reader Console");
    add(wxID_ABOUT, "ICO_ABOUT", wxITEM_NORMAL, "About (F1)");
    tools->AddSeparator();
    add(wxID_EXIT, "ICO_EXIT", wxITEM_NORMAL, "Exit (Alt+F4)");
    tools->AddSeparator();
    // Has to follow the last AddTool, since tools added later do not show until Realize is called
    // again.
    tools->Realize();
    menus.toolBar = tools;
    return menus;
}

// The tool is toggled on every call, before the early return: a click flips a check tool by
// itself, so its pressed state can differ from the remembered one. The flags start as false to
// match the OFF pictures set in Build. The first call with kToolConnect and true therefore changes
// the picture, and a second one just presses the tool.
void MainMenus::ShowToolOn(ToolId tool, bool on) {
    toolBar->ToggleTool(tool, on);
    bool& shown = tool == kToolConnect ? m_connectOn : m_consoleOn;
    if (shown == on)
        return;
    shown = on;
    const char* picture = tool == kToolConnect ? (on ? "ICO_CONNECT_ON" : "ICO_CONNECT_OFF")
                                               : (on ? "ICO_CONSOLE_ON" : "ICO_CONSOLE_OFF");
    toolBar->SetToolNormalBitmap(tool, PictureBundle(picture, kToolPictureSize));
}
