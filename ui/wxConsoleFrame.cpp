/*
 * Builds the console window entirely in its constructor: menu bar, tool bar, status bar, then one
 * read-only text control that takes the whole client area. The event handlers are bound last,
 * through pointers to virtual methods, so an override in a derived class receives the events once
 * that object is complete. Nothing here writes to the text; a derived class reaches the control
 * through the protected members.
 */
#include "wxConsoleFrame.h"

#include "Pictures.h"
#include "WindowFonts.h"

namespace {
constexpr int kBorder = 5;
constexpr int kConsoleTextPoints = 10;
} // namespace

wxConsoleFrame::wxConsoleFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetFont(WindowFont());

    m_menuBar = new wxMenuBar();
    auto* menuConsole = new wxMenu();
    // The part after the tab is the accelerator, which makes Ctrl+S send the same ID_SAVE_CONSOLE
    // command as a click on the item.
    menuConsole->Append(ID_SAVE_CONSOLE, "&Save Console...\tCtrl+S",
                        "Write the lines the console keeps to a file");
    m_menuBar->Append(menuConsole, "&Console");
    SetMenuBar(m_menuBar);

    m_toolBar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, wxID_ANY, "toolbar");
    m_toolBar->SetToolBitmapSize(wxSize(kSmallPictureSize, kSmallPictureSize));
    m_toolBar->SetFont(WindowFont());
    // A check tool stays pressed between clicks, so the handler can read the new state from the
    // event.
    m_toolBar->AddTool(ID_TOOL_PAUSE, wxEmptyString, PictureBundle("ICO_PAUSE", kSmallPictureSize),
                       wxNullBitmap, wxITEM_CHECK, "Start / Stop Updating", wxEmptyString);
    m_toolBar->AddTool(ID_TOOL_CLEAR, wxEmptyString, PictureBundle("ICO_CLEAR", kSmallPictureSize),
                       wxNullBitmap, wxITEM_NORMAL, "Clear Console", wxEmptyString);
    // Realize has to follow the last AddTool; a tool added later does not show until it is called
    // again.
    m_toolBar->Realize();

    m_statusBar = CreateStatusBar(1, wxSTB_SIZEGRIP, wxID_ANY, "status_line");
    m_statusBar->SetFont(WindowFont());

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_textCtrlConsole =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER,
                       wxDefaultValidator, "text");
    m_textCtrlConsole->SetFont(wxFont(kConsoleTextPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                                      wxFONTWEIGHT_NORMAL, false, wxEmptyString));
    // The text fills the client area edge to edge.
    sizer->Add(m_textCtrlConsole, 1, wxEXPAND, kBorder);
    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);

    Bind(wxEVT_CLOSE_WINDOW, &wxConsoleFrame::OnClose, this);
    // Tool clicks arrive as wxEVT_MENU with the tool's id, so tools and menu items are bound
    // alike.
    Bind(wxEVT_MENU, &wxConsoleFrame::OnToolPause, this, ID_TOOL_PAUSE);
    Bind(wxEVT_MENU, &wxConsoleFrame::OnToolClear, this, ID_TOOL_CLEAR);
    Bind(wxEVT_MENU, &wxConsoleFrame::OnSaveConsole, this, ID_SAVE_CONSOLE);
}

wxConsoleFrame::~wxConsoleFrame() = default;
