/*
 * Builds the connect dialog and binds its events. From top to bottom it holds a picture, the
 * reader text, the scan gauge, a row for finding a reader and a row for ending the dialog. There
 * are two ways to look for a reader: Scan, or a device or address typed or picked in the box and
 * tried with Connect. The constructor sets only the starting state; no port is touched and the
 * device list is left empty.
 */
#include "wxConnectDialog.h"

#include "Pictures.h"
#include "WindowFonts.h"

#include <wx/stattext.h>

namespace {
constexpr int kBorder = 5;
// Only the range at start; the gauge begins at 0 of 100.
constexpr int kInitialGaugeRange = 100;
constexpr int kGaugeHeight = 20;
constexpr int kButtonHeight = 40;
constexpr int kLabelPoints = 12;
constexpr int kDeviceBoxWidth = 360;
constexpr int kReaderTextLines = 3; // a failure reason with its fix fits without scrolling
} // namespace

wxConnectDialog::wxConnectDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    // Set before the controls are made, because children take over their parent's font when they
    // are created.
    SetFont(WindowFont());
    SetIcons(AppIcons());

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_bitmapConnect =
        new wxStaticBitmap(this, wxID_ANY, PictureBundle("ICO_CONNECT_SEARCH", kLargePictureSize),
                           wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    sizer->Add(m_bitmapConnect, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kBorder);

    // Read-only and wrapped, so a long message breaks into lines; there is no scroll bar, which is
    // why the minimum height below matters.
    m_textCtrlReader = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxTE_READONLY | wxTE_CENTRE | wxTE_MULTILINE | wxTE_NO_VSCROLL |
                                          wxTE_WORDWRAP | wxSUNKEN_BORDER,
                                      wxDefaultValidator, "text");
    m_textCtrlReader->SetFont(LabelFont(kLabelPoints, true));
    // Measured after SetFont, as the character height depends on the font. With a height of 20
    // pixels this gives 20 * 3 + 2 * 5 = 70.
    m_textCtrlReader->SetMinSize(
        wxSize(-1, m_textCtrlReader->GetCharHeight() * kReaderTextLines + 2 * kBorder));
    // The only item in the column with proportion 1, so it takes all the extra height when the
    // dialog grows.
    sizer->Add(m_textCtrlReader, 1, wxEXPAND | wxALL, kBorder);

    m_gaugeScan = new wxGauge(this, wxID_ANY, kInitialGaugeRange, wxDefaultPosition, wxSize(-1, kGaugeHeight),
                              wxGA_HORIZONTAL, wxDefaultValidator, "gauge");
    m_gaugeScan->SetValue(0);
    sizer->Add(m_gaugeScan, 0, wxEXPAND | wxALL, kBorder);

    auto* search = new wxBoxSizer(wxHORIZONTAL);
    m_buttonScan = new wxButton(this, wxID_ANY, "Scan", wxDefaultPosition, wxSize(-1, kButtonHeight), 0,
                                wxDefaultValidator, "button");
    m_buttonScan->SetFont(LabelFont(kLabelPoints, true));
    m_buttonScan->SetToolTip("Try COM1 to COM9 one after the other");
    search->Add(m_buttonScan, 0, wxEXPAND | wxALL, kBorder);
    // Without wxTE_PROCESS_ENTER the box would send no wxEVT_TEXT_ENTER, and Enter could press the
    // dialog's default button instead.
    m_comboDevice =
        new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kDeviceBoxWidth, -1), 0,
                       nullptr, wxTE_PROCESS_ENTER, wxDefaultValidator, "device");
#ifdef __WXMSW__
    m_comboDevice->SetToolTip("A COM port of this computer (COM1, COM12, ...) or a network reader's address");
#else
    m_comboDevice->SetToolTip("A serial device of this machine, any device path (/dev/...), "
                              "or a network reader's address");
#endif
    // Proportion 1 gives the box the row's spare width; the buttons on either side keep theirs.
    search->Add(m_comboDevice, 1, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    m_buttonConnect = new wxButton(this, wxID_ANY, "Connect", wxDefaultPosition, wxSize(-1, kButtonHeight), 0,
                                   wxDefaultValidator, "button");
    m_buttonConnect->SetFont(LabelFont(kLabelPoints, true));
    m_buttonConnect->SetToolTip("Try the device or address in the box");
    search->Add(m_buttonConnect, 0, wxEXPAND | wxALL, kBorder);
    sizer->Add(search, 0, wxEXPAND, kBorder);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // With the standard ids, a click that its handler skips goes on to wxDialog's own OK or Cancel
    // handling.
    m_buttonOk = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxSize(-1, kButtonHeight), 0,
                              wxDefaultValidator, "button");
    m_buttonOk->SetFont(LabelFont(kLabelPoints, true));
    // OK and Cancel both have proportion 1 and so share the row's width.
    buttons->Add(m_buttonOk, 1, wxEXPAND | wxALL, kBorder);
    // Escape presses this button (the dialog's escape id is wxID_CANCEL).
    m_buttonCancel = new wxButton(this, wxID_CANCEL, "Cancel", wxDefaultPosition, wxSize(-1, kButtonHeight),
                                  0, wxDefaultValidator, "button");
    m_buttonCancel->SetFont(LabelFont(kLabelPoints, true));
    buttons->Add(m_buttonCancel, 1, wxEXPAND | wxALL, kBorder);
    sizer->Add(buttons, 0, wxEXPAND, kBorder);

    // Comes after every control is added: it shrinks or grows the dialog to what the sizer needs
    // and makes that the minimum size, so the size passed in does not last. Centring needs the
    // final size.
    SetSizerAndFit(sizer);
    Centre(wxBOTH);

    Bind(wxEVT_CLOSE_WINDOW, &wxConnectDialog::OnClose, this);
    m_buttonScan->Bind(wxEVT_BUTTON, &wxConnectDialog::OnButtonScan, this);
    m_buttonConnect->Bind(wxEVT_BUTTON, &wxConnectDialog::OnButtonConnect, this);
    // Enter in the box does the same as the Connect button, through the same handler.
    m_comboDevice->Bind(wxEVT_TEXT_ENTER, &wxConnectDialog::OnButtonConnect, this);
    m_buttonOk->Bind(wxEVT_BUTTON, &wxConnectDialog::OnButtonOk, this);
    m_buttonCancel->Bind(wxEVT_BUTTON, &wxConnectDialog::OnButtonCancel, this);
}

// The child controls go with the dialog; nothing is freed by hand.
wxConnectDialog::~wxConnectDialog() = default;
