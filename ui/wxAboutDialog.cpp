/*
 * Builds the about dialog as one column of controls, top to bottom, and then connects its events.
 * The small helpers give the texts and separating lines their common look, and the maker's details
 * come from constants defined elsewhere. The constructor only lays out and connects; what a click
 * or a close does is decided by the virtual handlers.
 */
#include "wxAboutDialog.h"

#include "Pictures.h"
#include "ProgramInfo.h"
#include "WindowFonts.h"

namespace {

constexpr int kBorder = 5;
constexpr int kButtonHeight = 40;
const wxColour kProgramColour(0, 0, 255);
const wxColour kMakerColour(0, 0, 0);
const wxColour kLinkHoverColour(255, 0, 0);
const wxColour kLinkNormalColour(0, 0, 255);
const wxColour kLinkVisitedColour(128, 128, 255);

// Every text made here is bold; only size and colour vary.
wxStaticText* NewText(wxWindow* parent, const wxString& text, int points, const wxColour& colour) {
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    label->SetFont(LabelFont(points, true));
    label->SetForegroundColour(colour);
    return label;
}

wxStaticLine* NewLine(wxWindow* parent) {
    return new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                            "staticLine");
}

} // namespace

wxAboutDialog::wxAboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    // Default sizes set no lower or upper limit, so the resizable border can move freely.
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetBackgroundColour(wxColour(255, 255, 255));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const int centred = wxALIGN_CENTER_HORIZONTAL | wxALL;
    // Expanding in a vertical sizer means taking the full width. All items are added with
    // proportion 0, so spare height stays empty below the button.
    const int fullWidth = wxEXPAND | wxALL;

    m_bitmapLogo = new wxStaticBitmap(this, wxID_ANY, PictureBitmap("BMP_OSTRELON_LOGO", kLogoHeight),
                                      wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    m_bitmapLogo->SetToolTip(wxString::Format("%s\n%s\n%s", kMakerCompany, kMakerSlogan, kMakerWebAddress));
    sizer->Add(m_bitmapLogo, 0, centred, kBorder);
    m_staticline1 = NewLine(this);
    sizer->Add(m_staticline1, 0, fullWidth, kBorder);

    // The name and version are fixed words here; the labels are protected members, so a derived
    // class can set them.
    m_staticTextAppName = NewText(this, "App Name", 12, kProgramColour);
    sizer->Add(m_staticTextAppName, 0, centred, kBorder);
    m_staticTextAppVersion = NewText(this, "App Version", 12, kProgramColour);
    sizer->Add(m_staticTextAppVersion, 0, centred, kBorder);
    m_staticline2 = NewLine(this);
    sizer->Add(m_staticline2, 0, fullWidth, kBorder);

    m_staticTextCompany = NewText(this, kMakerCompany, 12, kMakerColour);
    sizer->Add(m_staticTextCompany, 0, centred, kBorder);
    m_staticTextAddress = NewText(this, kMakerAddress, 10, kMakerColour);
    sizer->Add(m_staticTextAddress, 0, centred, kBorder);
    m_staticTextPhone = NewText(this, kMakerPhone, 10, kMakerColour);
    sizer->Add(m_staticTextPhone, 0, centred, kBorder);

    m_hyperlink = new wxHyperlinkCtrl(this, wxID_ANY, kMakerWebAddress, kProductPageUrl, wxDefaultPosition,
                                      wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
    m_hyperlink->SetHoverColour(kLinkHoverColour);
    m_hyperlink->SetNormalColour(kLinkNormalColour);
    m_hyperlink->SetVisitedColour(kLinkVisitedColour);
    // LabelFont returns a copy of a shared font; underlining the copy leaves the other bold
    // 10-point texts as they are.
    wxFont linkFont = LabelFont(10, true);
    linkFont.SetUnderlined(true);
    m_hyperlink->SetFont(linkFont);
    m_hyperlink->SetToolTip(kMakerSupportAddress);
    sizer->Add(m_hyperlink, 0, centred, kBorder);
    m_staticline3 = NewLine(this);
    sizer->Add(m_staticline3, 0, fullWidth, kBorder);

    // The id is not wxID_OK, so wxDialog's own OK handling does not see this click and closing is
    // up to OnOk.
    m_buttonOk = new wxButton(this, wxID_ANY, "OK", wxDefaultPosition, wxSize(-1, kButtonHeight), 0,
                              wxDefaultValidator, "button");
    m_buttonOk->SetFont(LabelFont(12, true));
    sizer->Add(m_buttonOk, 0, fullWidth, kBorder);

    // SetSizer does not resize the dialog, so the size passed in is kept. Layout places the
    // controls within it, and centring comes last, when the size is settled.
    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);

    // The handlers are virtual, so binding the base's members still calls a derived class's
    // overrides.
    Bind(wxEVT_CLOSE_WINDOW, &wxAboutDialog::OnClose, this);
    // Bound on the picture itself, because mouse events do not travel up to the parent window.
    m_bitmapLogo->Bind(wxEVT_LEFT_DOWN, &wxAboutDialog::OnLogoClick, this);
    m_buttonOk->Bind(wxEVT_BUTTON, &wxAboutDialog::OnOk, this);
}

// The controls are child windows, which the toolkit destroys with the dialog.
wxAboutDialog::~wxAboutDialog() = default;
