/*
 * Creates the dialog in a single constructor pass. Small lambdas make a titled box, a label or a
 * field and add it to a grid of four columns that fills from left to right, so the order of the
 * calls decides both layout and tab order. A shared variable carries the latest label to the next
 * field, which is how m_markOf learns which widget stands for which input. Events are bound last:
 * every editable control reports to OnFieldChanged, while the buttons and the window's close event
 * have handlers of their own.
 */
#include "wxTagSetupDialog.h"

#include "Pictures.h"
#include "WindowFonts.h"

#include <wx/statbox.h>

namespace {
constexpr int kBorder = 5;
constexpr int kGap = 5;
constexpr int kFieldWidth = 90;
// Wider than kFieldWidth because a start date such as YYYY-MM-DD HH:MM takes 16 characters.
constexpr int kStartWidth = 170;
constexpr int kButtonHeight = 34;
constexpr int kStatusLines = 3;
} // namespace

wxTagSetupDialog::wxTagSetupDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "tagSetupDialog") {
    // Must come before any control is created: children take over the parent's font at creation,
    // and a later SetFont would not reach them.
    SetFont(WindowFont());
    SetIcons(AppIcons());
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    // Each field follows its label, so the tab order reads as the dialog does, and the field is named for
    // screen readers and tests alike.
    auto group = [&](const wxString& heading) {
        // The box is returned along with the grid because the controls inside must be children of
        // the static box, not of the dialog. Zero rows lets the grid grow by one row for every
        // four cells.
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, heading);
        auto* grid = new wxFlexGridSizer(0, 4, kGap, kGap);
        box->Add(grid, 0, wxALL, kBorder);
        sizer->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
        return std::make_pair(box->GetStaticBox(), grid);
    };
    // Set by label and read by text and spin, so label has to be called right before its field.
    // Otherwise the field would be paired with the label of the one before it.
    wxStaticText* lastLabel = nullptr;
    auto label = [&](wxWindow* parentBox, wxFlexGridSizer* grid, const wxString& text) {
        lastLabel = new wxStaticText(parentBox, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "label");
        grid->Add(lastLabel, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    };
    auto text = [&](wxWindow* parentBox, wxFlexGridSizer* grid, const wxString& name, const wxString& tip,
                    int width = kFieldWidth) {
        auto* field = new wxTextCtrl(parentBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(width, -1),
                                     0, wxDefaultValidator, name);
        field->SetToolTip(tip);
        grid->Add(field, 0, wxALIGN_CENTER_VERTICAL);
        m_markOf[field] = lastLabel;
        return field;
    };
    // The range runs from 0 to high and the field starts at 0.
    auto spin = [&](wxWindow* parentBox, wxFlexGridSizer* grid, const wxString& name, int high,
                    const wxString& tip) {
        auto* field = new wxSpinCtrl(parentBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxSP_ARROW_KEYS, 0, high, 0, name);
        field->SetToolTip(tip);
        grid->Add(field, 0, wxALIGN_CENTER_VERTICAL);
        m_markOf[field] = lastLabel;
        return field;
    };
    // A check box carries its own text, so it is its own mark and leaves lastLabel alone.
    auto check = [&](wxWindow* parentBox, wxFlexGridSizer* grid, const wxString& text, const wxString& name) {
        auto* box = new wxCheckBox(parentBox, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, name);
        grid->Add(box, 0, wxALIGN_CENTER_VERTICAL);
        m_markOf[box] = box;
        return box;
    };

    auto [startBox, start] = group("Start");
    label(startBox, start, "&Start date:");
    m_textCtrlStart = text(
        startBox, start, "start date",
        "Local date and time of the start, YYYY-MM-DD HH:MM; the samples are dated from it", kStartWidth);
    m_buttonNow = new wxButton(startBox, wxID_ANY, "N&ow", wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "now");
    m_buttonNow->SetToolTip("Start date: this minute");
    start->Add(m_buttonNow, 0, wxALIGN_CENTER_VERTICAL);
    // The empty cell completes the first row: label, date, button and spacer make four, so the
    // delay label starts the second row. Adding a control here means removing the spacer.
    start->AddSpacer(0);
    label(startBox, start, "&Delay [min]:");
    // The upper limit of 65535 minutes is 45 days, 12 hours and 15 minutes.
    m_spinDelay =
        spin(startBox, start, "delay in minutes", 65535, "Minutes from the start date to the first sample");
    m_checkBoxStartLogging = check(startBox, start, "Start &logging on write", "start logging");
    m_checkBoxStartLogging->SetToolTip("Sets STARTMON: a new run begins, its counters from zero");

    auto [intervalBox, interval] = group("Interval");
    label(intervalBox, interval, "&Interval [min]:");
    m_spinInterval =
        spin(intervalBox, interval, "interval in minutes", 255, "Minutes between samples (1 to 255)");
    label(intervalBox, interval, "A&veraging [2^n]:");
    // The field holds the exponent, not the count: 0 means one measurement, 3 means 8 and 15 means
    // 32768.
    m_spinAverage =
        spin(intervalBox, interval, "averaging exponent", 15, "Each sample is the mean of 2^n measurements");

    auto [limitsBox, limits] = group("Limits");
    // The two bytes are the degree sign in UTF-8, and FromUTF8 decodes them whatever the locale.
    // The literal is split before the C because a hex escape takes in every hex digit that
    // follows, and C is one.
    label(limitsBox, limits,
          wxString::FromUTF8("&High [\xC2\xB0"
                             "C]:"));
    m_textCtrlHigh = text(limitsBox, limits, "high temperature limit",
                          "Alarm and outband limit; the tag keeps the nearest step of its calibration");
    label(limitsBox, limits,
          wxString::FromUTF8("Lo&w [\xC2\xB0"
                             "C]:"));
    m_textCtrlLow = text(limitsBox, limits, "low temperature limit",
                         "Alarm and outband limit; the tag keeps the nearest step of its calibration");
    // The sensor rows put low before high, while the temperature row above has high first. Keep
    // this in mind when handling the fields in pairs.
    label(limitsBox, limits, "X low [pF]:");
    m_textCtrlXLow = text(limitsBox, limits, "X sensor low limit", "Low limit of the X sensor in pF");
    label(limitsBox, limits, "X high [pF]:");
    m_textCtrlXHigh = text(limitsBox, limits, "X sensor high limit", "High limit of the X sensor in pF");
    label(limitsBox, limits, "Y low [pF]:");
    m_textCtrlYLow = text(limitsBox, limits, "Y sensor low limit", "Low limit of the Y sensor in pF");
    label(limitsBox, limits, "Y high [pF]:");
    m_textCtrlYHigh = text(limitsBox, limits, "Y sensor high limit", "High limit of the Y sensor in pF");

    auto [loggedBox, logged] = group("What is logged");
    m_checkBoxTemperature = check(loggedBox, logged, "&Temperature", "log temperature");
    // The order fixes the selection index: 0 is Continuous, 1 is Outband. Code that reads or sets
    // the selection depends on it, and the count passed below must match the array.
    const wxString modes[] = {"Continuous", "Outband"};
    m_radioTemperatureMode =
        new wxRadioBox(loggedBox, wxID_ANY, "Samples", wxDefaultPosition, wxDefaultSize, 2, modes, 2,
                       wxRA_SPECIFY_COLS, wxDefaultValidator, "temperature logging");
    m_radioTemperatureMode->SetToolTip(
        "Continuous: every sample; Outband: only the samples outside the limits");
    logged->Add(m_radioTemperatureMode, 0, wxALIGN_CENTER_VERTICAL);
    // Entered by hand because the radio box is not made by one of the lambdas. Like a check box,
    // it marks itself.
    m_markOf[m_radioTemperatureMode] = m_radioTemperatureMode;
    // Two blanks fill the row, so that the four X and Y check boxes share the next one.
    logged->AddSpacer(0);
    logged->AddSpacer(0);
    m_checkBoxX = check(loggedBox, logged, "&X sensor", "log X sensor");
    m_checkBoxXDifferential = check(loggedBox, logged, "X differential", "X sensor differential");
    m_checkBoxY = check(loggedBox, logged, "&Y sensor", "log Y sensor");
    m_checkBoxYDifferential = check(loggedBox, logged, "Y differential", "Y sensor differential");
    m_checkBoxInterrupt = check(loggedBox, logged, "Interr&upt mode", "interrupt mode");
    // Three blanks leave interrupt mode alone on its row, with its settings starting below.
    logged->AddSpacer(0);
    logged->AddSpacer(0);
    logged->AddSpacer(0);
    label(loggedBox, logged, "Interrupt area:");
    m_spinInterruptArea =
        spin(loggedBox, logged, "interrupt area", 255, "Data blocks kept for interrupt records");
    label(loggedBox, logged, "Interrupt timer:");
    m_spinInterruptTimer = spin(loggedBox, logged, "interrupt timer", 255, "Interrupt timer setting");
    label(loggedBox, logged, "Interrupt averaging:");
    m_spinInterruptAverage = spin(loggedBox, logged, "interrupt averaging", 3, "Interrupt averaging setting");

    m_textCtrlChanges = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxTE_READONLY | wxTE_MULTILINE | wxTE_NO_VSCROLL | wxTE_WORDWRAP,
                                       wxDefaultValidator, "changes");
    // Room for two lines plus the border: with a character height of 16 that is 16 * 2 + 2 * 5 =
    // 42 pixels. The width of -1 leaves that side to the sizer.
    m_textCtrlChanges->SetMinSize(wxSize(-1, m_textCtrlChanges->GetCharHeight() * 2 + 2 * kBorder));
    m_textCtrlChanges->SetToolTip("What Write to Tag changes");
    sizer->Add(m_textCtrlChanges, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    m_textCtrlStatus = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxTE_READONLY | wxTE_MULTILINE | wxTE_NO_VSCROLL | wxTE_WORDWRAP,
                                      wxDefaultValidator, "status");
    // Set before the height is computed, because GetCharHeight measures the control's current
    // font.
    m_textCtrlStatus->SetFont(LabelFont(9, true));
    m_textCtrlStatus->SetMinSize(wxSize(-1, m_textCtrlStatus->GetCharHeight() * kStatusLines + 2 * kBorder));
    sizer->Add(m_textCtrlStatus, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonRead = new wxButton(this, wxID_ANY, "&Read Tag", wxDefaultPosition, wxSize(-1, kButtonHeight), 0,
                                wxDefaultValidator, "read");
    m_buttonRead->SetToolTip("Read the setup from the tag again");
    // The three buttons have the same proportion of 1, so they share any extra width equally.
    buttons->Add(m_buttonRead, 1, wxEXPAND | wxALL, kBorder);
    m_buttonWrite = new wxButton(this, wxID_ANY, "Write to Ta&g", wxDefaultPosition,
                                 wxSize(-1, kButtonHeight), 0, wxDefaultValidator, "write");
    m_buttonWrite->SetToolTip("Write the changed blocks and read each one back");
    buttons->Add(m_buttonWrite, 1, wxEXPAND | wxALL, kBorder);
    // Escape presses this button (the dialog's escape id is wxID_CANCEL).
    m_buttonClose = new wxButton(this, wxID_CANCEL, "Close", wxDefaultPosition, wxSize(-1, kButtonHeight), 0,
                                 wxDefaultValidator, "close");
    buttons->Add(m_buttonClose, 1, wxEXPAND | wxALL, kBorder);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, kBorder);

    // Sizes the dialog to its contents and makes that the minimum, so the size argument has no
    // lasting effect. Centre does the same to pos.
    SetSizerAndFit(sizer);
    Centre(wxBOTH);

    // Binding a pointer to a virtual method still calls the override, so a subclass needs no Bind
    // of its own. Coming after the controls are made, these lines keep their initial values from
    // being reported as changes.
    Bind(wxEVT_CLOSE_WINDOW, &wxTagSetupDialog::OnClose, this);
    m_buttonNow->Bind(wxEVT_BUTTON, &wxTagSetupDialog::OnButtonNow, this);
    m_buttonRead->Bind(wxEVT_BUTTON, &wxTagSetupDialog::OnButtonRead, this);
    m_buttonWrite->Bind(wxEVT_BUTTON, &wxTagSetupDialog::OnButtonWrite, this);
    // If the handler skips, wxDialog's own treatment of wxID_CANCEL closes the dialog. An override
    // that does not skip must close it itself.
    m_buttonClose->Bind(wxEVT_BUTTON, &wxTagSetupDialog::OnButtonClose, this);
    // SetValue also sends wxEVT_TEXT, so filling these fields from code calls OnFieldChanged for
    // each one. ChangeValue sets the text without the event.
    for (wxTextCtrl* field : {m_textCtrlStart, m_textCtrlHigh, m_textCtrlLow, m_textCtrlXLow, m_textCtrlXHigh,
                              m_textCtrlYLow, m_textCtrlYHigh}) {
        field->Bind(wxEVT_TEXT, &wxTagSetupDialog::OnFieldChanged, this);
    }
    // The arrows send wxEVT_SPINCTRL and typing sends wxEVT_TEXT, so both are needed. One change
    // may arrive as both, and the handler must cope with being called twice. wxSpinEvent derives
    // from wxCommandEvent, which lets one method serve both.
    for (wxSpinCtrl* field : {m_spinDelay, m_spinInterval, m_spinAverage, m_spinInterruptArea,
                              m_spinInterruptTimer, m_spinInterruptAverage}) {
        field->Bind(wxEVT_SPINCTRL, &wxTagSetupDialog::OnFieldChanged, this);
        field->Bind(wxEVT_TEXT, &wxTagSetupDialog::OnFieldChanged, this);
    }
    for (wxCheckBox* box :
         {m_checkBoxStartLogging, m_checkBoxTemperature, m_checkBoxX, m_checkBoxXDifferential, m_checkBoxY,
          m_checkBoxYDifferential, m_checkBoxInterrupt}) {
        box->Bind(wxEVT_CHECKBOX, &wxTagSetupDialog::OnFieldChanged, this);
    }
    m_radioTemperatureMode->Bind(wxEVT_RADIOBOX, &wxTagSetupDialog::OnFieldChanged, this);
}

// Nothing to delete here: wxWidgets destroys the child controls, and m_markOf merely refers to
// them.
wxTagSetupDialog::~wxTagSetupDialog() = default;
