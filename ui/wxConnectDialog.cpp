#include "wxConnectDialog.h"

#include "Pictures.h"
#include "WindowFonts.h"

namespace {
constexpr int kBorder = 5;
constexpr int kInitialGaugeRange = 100;
constexpr int kGaugeHeight = 20;
constexpr int kButtonHeight = 40;
constexpr int kLabelPoints = 12;
} // namespace

wxConnectDialog::wxConnectDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetFont(WindowFont());
    SetIcons(AppIcons());

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_bitmapConnect =
        new wxStaticBitmap(this, wxID_ANY, PictureBundle("ICO_CONNECT_SEARCH", kLargePictureSize),
                           wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    sizer->Add(m_bitmapConnect, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kBorder);

    m_textCtrlReader = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxTE_READONLY | wxTE_CENTRE | wxTE_RICH2 | wxSUNKEN_BORDER,
                                      wxDefaultValidator, "text");
    m_textCtrlReader->SetFont(LabelFont(kLabelPoints, true));
    sizer->Add(m_textCtrlReader, 1, wxEXPAND | wxALL, kBorder);

    m_gaugeScan = new wxGauge(this, wxID_ANY, kInitialGaugeRange, wxDefaultPosition, wxSize(-1, kGaugeHeight),
                              wxGA_HORIZONTAL, wxDefaultValidator, "gauge");
    m_gaugeScan->SetValue(0);
    sizer->Add(m_gaugeScan, 0, wxEXPAND | wxALL, kBorder);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonScan = new wxButton(this, wxID_ANY, "Scan", wxDefaultPosition, wxSize(-1, kButtonHeight), 0,
                                wxDefaultValidator, "button");
    m_buttonScan->SetFont(LabelFont(kLabelPoints, true));
    buttons->Add(m_buttonScan, 1, wxEXPAND | wxALL, kBorder);
    m_buttonOk = new wxButton(this, wxID_ANY, "OK", wxDefaultPosition, wxSize(-1, kButtonHeight), 0,
                              wxDefaultValidator, "button");
    m_buttonOk->SetFont(LabelFont(kLabelPoints, true));
    buttons->Add(m_buttonOk, 1, wxEXPAND | wxALL, kBorder);
    sizer->Add(buttons, 0, wxEXPAND, kBorder);

    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);

    Bind(wxEVT_CLOSE_WINDOW, &wxConnectDialog::OnClose, this);
    m_buttonScan->Bind(wxEVT_BUTTON, &wxConnectDialog::OnButtonScan, this);
    m_buttonOk->Bind(wxEVT_BUTTON, &wxConnectDialog::OnButtonOk, this);
}

wxConnectDialog::~wxConnectDialog() = default;
