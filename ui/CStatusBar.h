#pragma once
// The main window's status bar: a text too long for its field gives up the middle of what comes before
// its end, so a path's file name or a lost reader's hint stays in view. The fields keep their whole
// texts (GetStatusText), shown as the tooltip of the field under the pointer; FitFields sizes them.
// Windows' own status bar draws its texts itself: there a long text gives up its middle, whatever it
// ends with.

#include <wx/statusbr.h>

class wxDC;

class CStatusBar : public wxStatusBar {
public:
    // Reader, system, and what the data commands and the measurement store have to say.
    enum Field { kFieldReader = 0, kFieldSystem = 1, kFieldData = 2 };

    CStatusBar(wxWindow* parent, const wxString& name);

    // Gives each field the width of its text where the bar has room; where it has not, the system field
    // gives way first, and the reader field keeps room for the end of its text.
    void FitFields();

    // The part of text that must stay in view when it is cut: from its last " - " (a hint) or else its
    // last "/" (a file name) to the end; empty when neither is there.
    static wxString KeptEnd(const wxString& text);
    // What a field width pixels wide shows of text.
    static wxString Shown(const wxString& text, const wxDC& dc, int width);
    // The margin the field leaves on either side of its text.
    static constexpr int kMargin = 4;

#ifndef __WXMSW__
protected:
    void DrawFieldText(wxDC& dc, const wxRect& rect, int field, int textHeight) override;
#endif
};
