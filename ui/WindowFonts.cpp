#include "WindowFonts.h"

#include <wx/settings.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <map>
#include <tuple>

namespace {

// Each font is made once and handed out as copies of that one object. The toolkit tells two distinct
// fonts apart by measuring text with each on a screen context, so every control given a font equal to
// its own but made anew paid two such measurements; copies of one object compare as the same at once.
// Copies are copy-on-write: a caller that changes its copy leaves the shared one alone.
enum class Face { Desktop, Teletype };
using FontKey = std::tuple<Face, int, bool, bool>;

wxFont MakeFont(const FontKey& key) {
    const auto [face, points, bold, underlined] = key;
    if (face == Face::Teletype)
        return wxFont(points, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
                      bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, underlined, wxEmptyString);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(points);
    font.SetStyle(wxFONTSTYLE_NORMAL);
    font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    font.SetUnderlined(false);
    return font;
}

// Window thread only, as every font is: their shared counts are not safe across threads either.
wxFont SharedFont(const FontKey& key) {
    static std::map<FontKey, wxFont> fonts;
    auto found = fonts.find(key);
    if (found == fonts.end())
        found = fonts.emplace(key, MakeFont(key)).first;
    return found->second;
}

} // namespace

wxFont WindowFont() {
    static const int points = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    return LabelFont(points, false);
}

wxFont LabelFont(int points, bool bold) {
    return SharedFont({Face::Desktop, points, bold, false});
}

wxFont TeletypeFont(int points, bool bold, bool underlined) {
    return SharedFont({Face::Teletype, points, bold, underlined});
}

void FitFieldToTexts(wxTextCtrl* field, const std::vector<wxString>& texts) {
#ifdef __WXGTK__
    // The theme's padding and border do not depend on the font, so they are known before the field
    // is shown; the toolkit's own estimate is taken before the field's font applies and falls short.
    GtkStyleContext* style = gtk_widget_get_style_context(field->GetHandle());
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder padding{};
    GtkBorder border{};
    gtk_style_context_get_padding(style, state, &padding);
    gtk_style_context_get_border(style, state, &border);
    const wxSize frame(padding.left + padding.right + border.left + border.right,
                       padding.top + padding.bottom + border.top + border.bottom);
    wxSize least = field->GetMinSize();
    for (const wxString& text : texts)
        least.IncTo(field->GetTextExtent(text) + frame);
#else
    // Windows' own edit control answers for its margins and border in the field's font.
    wxSize least = field->GetMinSize();
    for (const wxString& text : texts)
        least.IncTo(field->GetSizeFromText(text));
#endif
    field->SetMinSize(least);
}
