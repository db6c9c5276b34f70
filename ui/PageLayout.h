#pragma once
// The parts the main window's pages are built from, so every page's buttons, fields and notes look and
// size alike.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// The note on the inventory and Results pages while a measurement keeps the other operations waiting.
inline constexpr const char* kReaderHeldText = "A measurement holds the reader until its results are read";

namespace PageLayout {

constexpr int kBorder = 5;
constexpr int kGridGap = 5;
constexpr int kWideGridBorder = 10;
constexpr long kReadOnlyDisplay = wxTE_READONLY | wxTE_CENTRE | wxTE_RICH2;
constexpr long kPageStyle = wxTAB_TRAVERSAL | wxSUNKEN_BORDER;
const wxSize kWideGaugeSize(400, 20);

// A control centred both ways in its cell, with the usual border all round.
inline wxSizerFlags Centred() {
    return wxSizerFlags().Centre().Border(wxALL, kBorder);
}

wxFlexGridSizer* NewGrid(int rows, int cols, int vgap, int hgap);
wxStaticText* NewLabel(wxWindow* parent, const wxString& text, const wxFont& font);
// The given size is the least: a label in a wider face than expected still gets the room it needs.
wxButton* NewButton(wxWindow* parent, const wxString& text, const wxSize& size, const wxFont& font,
                    const wxString& tooltip);
wxTextCtrl* NewField(wxWindow* parent, const wxSize& size, long style, const wxFont& font,
                     const wxString& tooltip);
wxGauge* NewGauge(wxWindow* parent, const wxSize& size);
wxCheckBox* NewCheckBox(wxWindow* parent, const wxString& text, const wxFont& font);
// Shown only while a measurement holds the reader; hidden, it takes no room on the page.
wxStaticText* NewHeldNote(wxWindow* parent);
// Gives the page its controls' sizer and the page the size they need.
void Fill(wxPanel* page, wxSizer* pageSizer);

} // namespace PageLayout
