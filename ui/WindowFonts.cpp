#include "WindowFonts.h"

#include <wx/settings.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

wxFont WindowFont() {
    return LabelFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(), false);
}

wxFont LabelFont(int points, bool bold) {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(points);
    font.SetStyle(wxFONTSTYLE_NORMAL);
    font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    font.SetUnderlined(false);
    return font;
}

wxFont TeletypeFont(int points, bool bold, bool underlined) {
    return wxFont(points, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
                  bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, underlined, wxEmptyString);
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
