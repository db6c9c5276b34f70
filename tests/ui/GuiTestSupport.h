#pragma once
// Shared pieces of the window tests: the toolkit started once per test program (the tests use
// real windows on the virtual display), serial ports that lead nowhere, screenshots and picture checks.

#include <string>
#include <wx/bitmap.h>
#include <wx/string.h>
#include <wx/toolbar.h>

class SimProcess;

namespace GuiTest {

// Points COM1 to COM9 at devices that do not exist, so a scan meets no real hardware;
// mapToCom() of a simulator afterwards puts one port on it.
void UnplugAllPorts();
// Where the tests leave their screenshots (in the build tree).
wxString ScreenshotPath(const std::string& name);
// True when both pictures show the same pixels.
bool SamePicture(const wxBitmap& a, const wxBitmap& b);
// True when the tool shows the named picture at tool size.
bool ToolShows(wxToolBar* tools, int id, const char* picture);

} // namespace GuiTest
