#include "WindowFonts.h"

#include <wx/settings.h>

namespace {
const wxString kFaceName = "Arial";
}

wxFont WindowFont() {
    return wxFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(), wxFONTFAMILY_DEFAULT,
                  wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, kFaceName);
}

wxFont ArialFont(int points, bool bold) {
    return wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                  bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, false, kFaceName);
}

wxFont TeletypeFont(int points, bool bold, bool underlined) {
    return wxFont(points, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
                  bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, underlined, wxEmptyString);
}
