/*
 * Makes the controls and grids the pages are built from, so that sizes, fonts and tooltips are
 * handled in one place. A page creates its controls here, adds them to its sizers and calls Fill
 * last. Controls belong to the parent window passed in, while a grid belongs to nobody until it is
 * added to another sizer or set on a window.
 */
#include "PageLayout.h"

#include "WindowFonts.h"

#include <algorithm>

namespace PageLayout {

namespace {
constexpr int kGaugeRange = 100;
}

// Each column gets the width of its widest item and each row the height of its tallest, so cells
// need not be equal.
wxFlexGridSizer* NewGrid(int rows, int cols, int vgap, int hgap) {
    auto* grid = new wxFlexGridSizer(rows, cols, vgap, hgap);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    return grid;
}

wxStaticText* NewLabel(wxWindow* parent, const wxString& text, const wxFont& font) {
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    label->SetFont(font);
    return label;
}

wxButton* NewButton(wxWindow* parent, const wxString& text, const wxSize& size, const wxFont& font,
                    const wxString& tooltip) {
    auto* button =
        new wxButton(parent, wxID_ANY, text, wxDefaultPosition, size, 0, wxDefaultValidator, "button");
    button->SetFont(font);
    // Measured after SetFont, since the best size depends on the font. A size of 100 x 30 with a
    // best size of 118 x 27 gives a minimum of 118 x 30.
    const wxSize best = button->GetBestSize();
    button->SetMinSize(wxSize(std::max(size.x, best.x), std::max(size.y, best.y)));
    if (!tooltip.empty())
        button->SetToolTip(tooltip);
    return button;
}

wxTextCtrl* NewField(wxWindow* parent, const wxSize& size, long style, const wxFont& font,
                     const wxString& tooltip) {
    auto* field = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, size, style,
                                 wxDefaultValidator, "text");
    // The toolkit keeps the one-line height of the default font; large fonts need the line grown to fit.
    const int lineFrame = field->GetBestSize().y - field->GetCharHeight();
    // Must follow the lineFrame measurement, which needs both heights in the default font. If
    // those are 23 and 15, the frame is 8, and a font 50 high gives a field at least 58 high.
    field->SetFont(font);
    // A height given by the caller and a multi-line field are left as they are.
    if (size.y == -1 && !(style & wxTE_MULTILINE))
        field->SetInitialSize(
            wxSize(size.x, std::max(field->GetBestSize().y, field->GetCharHeight() + lineFrame)));
    if (!tooltip.empty())
        field->SetToolTip(tooltip);
    return field;
}

wxGauge* NewGauge(wxWindow* parent, const wxSize& size) {
    auto* gauge = new wxGauge(parent, wxID_ANY, kGaugeRange, wxDefaultPosition, size, wxGA_HORIZONTAL,
                              wxDefaultValidator, "gauge");
    gauge->SetValue(0);
    return gauge;
}

wxCheckBox* NewCheckBox(wxWindow* parent, const wxString& text, const wxFont& font) {
    auto* box = new wxCheckBox(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "check");
    box->SetFont(font);
    return box;
}

// Starts hidden, and a sizer keeps no room for a hidden window, so the page has to be laid out
// again after showing it.
wxStaticText* NewHeldNote(wxWindow* parent) {
    wxStaticText* note = NewLabel(parent, kReaderHeldText, LabelFont(8, true));
    note->Hide();
    return note;
}

// Call it once all items are added: SetSizer gives the sizer to the page, which then deletes it,
// and Fit sizes the page to what the sizer needs.
void Fill(wxPanel* page, wxSizer* pageSizer) {
    page->SetSizer(pageSizer);
    page->Layout();
    pageSizer->Fit(page);
}

} // namespace PageLayout
