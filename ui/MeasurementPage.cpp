/*
 * Lets the user configure a tag and measure its temperature, while m_cycle decides which step
 * comes next. Events such as a Start click or an expired timer go in through Feed, which first
 * hands over the settings in the fields. The cycle asks for a step through Run, which queues a job
 * for the reader thread and feeds its end back as StepEnded. Readings arrive through the hooks set
 * in Attach and go to m_history, then to the cycle. Build must come first, then Attach, because
 * the jobs write through m_view.
 */
#include "MeasurementPage.h"

#include "CTagSetupDialog.h"
#include "MeasurementOperation.h"
#include "MeasurementTiming.h"
#include "PageLayout.h"
#include "ResultsPage.h"
#include "TagConfiguration.h"
#include "TextConv.h"
#include "WindowFonts.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>

using namespace PageLayout;

namespace {

// Build writes these two defaults into the fields as text; from then on the fields hold the
// settings, and Feed parses them anew at each event.
constexpr int kDefaultIntervalSeconds = 10;
constexpr int kDefaultLoadTimeSeconds = 3;
const char* const kNoReaderText = "No Reader connected";

// Button sizes are lower bounds: NewButton widens or heightens a button whose text needs more
// room. A height of -1 in the field sizes leaves the height to NewField, which fits it to the
// font.
const wxSize kConfigureButtonSize(100, 30);
const wxSize kRfButtonSize(70, 30);
const wxSize kStartButtonSize(120, 30);
const wxSize kShortFieldSize(40, -1);
const wxSize kStatusFieldSize(300, -1);
const wxSize kTemperatureFieldSize(200, -1);

// The widest texts each field must show whole. A temperature is slope x raw - offset, each from a
// byte of the tag (slope at most 2.55, raw and offset at most 255), printed as "%5.2f °C".
const wxString kDegreesCelsius = wxString::FromUTF8("\xC2\xB0"
                                                    "C");
// The two extremes of the formula: 2.55 x 255 - 0 = 650.25 and 0 - 255 = -255.00.
const std::vector<wxString> kTemperatureTexts = {"-255.00 " + kDegreesCelsius, "650.25 " + kDegreesCelsius,
                                                 "Bat Error"};
const std::vector<wxString> kStatusTexts = {"Logging usually active, hard reset STARTMON",
                                            "Tag Configured for batteryless measurement!",
                                            "Writing MONREG Bank delete STARTMON"};
// Sets the width of the interval and load time fields only; it does not limit what can be typed.
const std::vector<wxString> kSecondsTexts = {"9999"};

} // namespace

// Makes no controls, so Built() stays false until Build runs. The timers are bound here all the
// same, and the functions they reach check Built() before touching a control.
MeasurementPage::MeasurementPage(wxWindow* notebook, PageHost& host, std::shared_ptr<GuiMailbox> mailbox)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPageStyle, "panel"), m_host(host),
      m_mailbox(std::move(mailbox)) {
    SetFont(WindowFont());
    m_timerStart.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        Feed([this] { m_cycle.TimerExpired(MeasurementCycle::Timer::Start); });
    });
    m_timerStop.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        Feed([this] { m_cycle.TimerExpired(MeasurementCycle::Timer::Stop); });
    });
    // A tick of the note timer is no event for the cycle, so it only redraws and does not go
    // through Feed.
    m_timerNote.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowCycle(); });
}

MeasurementPage::~MeasurementPage() = default;

// Call it once, before Attach. Rows are added to pageSizer from top to bottom, so the order of the
// Add calls is the order on the page.
void MeasurementPage::Build() {
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    const wxFont small = LabelFont(8, false);
    const wxFont smallBold = LabelFont(8, true);
    const wxSizerFlags bordered = wxSizerFlags().Border(wxALL, kBorder);
    const wxSizerFlags centredRow =
        wxSizerFlags().Align(wxALIGN_CENTER_HORIZONTAL).Border(wxALL, kWideGridBorder);

    // One row of seven cells, all taken: four buttons, the box, the interval field and its "sec."
    // label. Another item needs a higher column count as well.
    wxFlexGridSizer* buttons = NewGrid(1, 7, kGridGap, kGridGap);
    m_buttonConfigureTag = NewButton(this, "Configure Tag", kConfigureButtonSize, smallBold,
                                     "write all configurations to TID for batteryless measurement\n"
                                     "- only necessary for first initialisation of tag");
    buttons->Add(m_buttonConfigureTag, bordered);
    m_buttonTagSetup =
        NewButton(this, "Tag Setup...", kConfigureButtonSize, smallBold,
                  "read and change the tag's logging setup: start, interval, limits, what is logged");
    buttons->Add(m_buttonTagSetup, bordered);
    // Built() is true from here on, though the box and the fields below do not exist yet. Nothing
    // in the rest of Build may therefore call Feed or ShowCycle directly.
    m_buttonRf = NewButton(this, "RF On / Off", kRfButtonSize, smallBold,
                           "Switch Reader radio frequency permanent on/off for measurement \n"
                           "- RF On activate the button \"Satrt Measurement\" after 4 sec\n"
                           "- RF Off deactivate button \"Start Measurement\"");
    buttons->Add(m_buttonRf, bordered);
    m_buttonStartMeasurement = NewButton(this, "Start Measurement", kStartButtonSize, smallBold,
                                         "start the batteryless temperature measurement");
    buttons->Add(m_buttonStartMeasurement, bordered);
    m_checkBoxContinuous = NewCheckBox(this, "Continuous with", small);
    buttons->Add(m_checkBoxContinuous, Centred());
    m_textCtrlInterval = NewField(this, kShortFieldSize, wxTE_CENTRE, smallBold, wxEmptyString);
    FitFieldToTexts(m_textCtrlInterval, kSecondsTexts);
    buttons->Add(m_textCtrlInterval, wxSizerFlags().Centre().Border(wxTOP | wxBOTTOM, kBorder));
    buttons->Add(NewLabel(this, "sec.", small),
                 wxSizerFlags().Centre().Border(wxRIGHT | wxTOP | wxBOTTOM, kBorder));
    pageSizer->Add(buttons, centredRow);
    // What a series does and how to stop it, or why the box was cleared: two lines at most.
    m_staticTextSeries = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                          wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "seriesNote");
    m_staticTextSeries->SetFont(small);
    // Room for two lines is kept even while the note is empty, so the rows below do not move when
    // it appears. With a character height of 13 this gives 2 x 13 + 2 = 28 pixels. The font has to
    // be set before, as GetCharHeight measures the current one.
    m_staticTextSeries->SetMinSize(wxSize(-1, 2 * m_staticTextSeries->GetCharHeight() + 2));
    pageSizer->Add(m_staticTextSeries, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, kWideGridBorder));
    m_staticTextSeries->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skip lets the normal size handling go on; the wrapping waits for CallAfter, when this
        // size event is done with, because it sets the label anew.
        event.Skip();
        CallAfter([this] { WrapSeriesNote(); }); // the lines as wide as the page now is
    });

    wxFlexGridSizer* status = NewGrid(1, 4, kGridGap, kGridGap);
    m_textCtrlStatus =
        NewField(this, kStatusFieldSize, kReadOnlyDisplay, smallBold, "monitor status display ");
    FitFieldToTexts(m_textCtrlStatus, kStatusTexts);
    status->Add(m_textCtrlStatus, Centred());
    pageSizer->Add(status, centredRow);

    wxFlexGridSizer* temperature = NewGrid(1, 4, kGridGap, kGridGap);
    m_textCtrlTemperature =
        NewField(this, kTemperatureFieldSize, kReadOnlyDisplay, LabelFont(32, true), wxEmptyString);
    FitFieldToTexts(m_textCtrlTemperature, kTemperatureTexts);
    temperature->Add(m_textCtrlTemperature, Centred());
    pageSizer->Add(temperature, wxSizerFlags().Align(wxALIGN_CENTER_HORIZONTAL).Border(wxALL, kBorder));

    wxFlexGridSizer* loadTime = NewGrid(1, 4, kGridGap, kGridGap);
    loadTime->Add(NewLabel(this, "Time between Start and Stop command\n(Current Load Time)", WindowFont()),
                  Centred());
    m_textCtrlLoadTime = NewField(this, kShortFieldSize, wxTE_PROCESS_ENTER | wxTE_RICH2, smallBold,
                                  "after every measuremnt it is necessary \n"
                                  "to load the capacitance before reading \n"
                                  "results from EEPROM");
    FitFieldToTexts(m_textCtrlLoadTime, kSecondsTexts);
    loadTime->Add(m_textCtrlLoadTime, Centred());
    loadTime->Add(NewLabel(this, "sec.", small),
                  wxSizerFlags().Align(wxALIGN_CENTER_VERTICAL).Border(wxALL, kBorder));
    pageSizer->Add(loadTime, wxSizerFlags().Centre());

    // The history adds its controls to the same sizer, so it has to come before Fill, which lays
    // out and fits what the sizer holds by then.
    m_history.Build(pageSizer);

    Fill(this, pageSizer);

    m_textCtrlInterval->SetValue(wxString::Format("%d", kDefaultIntervalSeconds));
    m_textCtrlLoadTime->SetValue(wxString::Format("%d", kDefaultLoadTimeSeconds));
    m_buttonConfigureTag->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ConfigureTag(); });
    m_buttonTagSetup->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { TagSetup(); });
    m_buttonRf->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SwitchField(); });
    m_buttonStartMeasurement->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartClicked(); });
    // The empty event is enough: Feed itself passes the box's new state to the cycle.
    m_checkBoxContinuous->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Feed([] {}); });

    // Each control as the cycle allows.
    using Control = MeasurementCycle::Control;
    // The interval and load time fields share the box's entry, so all three are enabled and
    // disabled together.
    const std::pair<wxWindow*, Control> controls[] = {{m_buttonConfigureTag, Control::ConfigureTag},
                                                      {m_buttonTagSetup, Control::TagSetup},
                                                      {m_buttonRf, Control::FieldButton},
                                                      {m_buttonStartMeasurement, Control::StartMeasurement},
                                                      {m_checkBoxContinuous, Control::Continuous},
                                                      {m_textCtrlInterval, Control::Continuous},
                                                      {m_textCtrlLoadTime, Control::Continuous}};
    // The init-capture gives each handler its own copy of the control: a structured binding cannot
    // be captured by name in C++17, and a reference into this local array would dangle once Build
    // returns.
    for (const auto& [window, control] : controls)
        window->Bind(wxEVT_UPDATE_UI, [this, control = control](wxUpdateUIEvent& event) {
            event.Enable(m_cycle.Can(control));
        });
    // wxWidgets tries the handler bound last first and stops there unless it skips the event. This
    // one therefore takes the place of the loop's handler for the button and has to set the
    // enabled state as well as the label.
    m_buttonRf->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(m_cycle.Can(Control::FieldButton));
        event.SetText(m_cycle.FieldIsOn() ? "RF Off" : "RF On");
    });
}

// Needs the controls from Build, whose pointers go into the view. The hooks keep references to
// this page and to results, so both must outlive the view.
void MeasurementPage::Attach(ResultsPage& results) {
    m_view = std::make_unique<MeasurementPagePoster>(
        m_mailbox, m_textCtrlStatus, m_textCtrlTemperature, results.ReportField(),
        MeasurementHooks{[this](bool on) {
                             // A field report changes no setting and starts no step here, so it
                             // goes straight to the cycle and the page is redrawn without Feed.
                             m_cycle.FieldReported(on);
                             ShowCycle();
                         },
                         [this] { Feed([this] { m_cycle.MeasurementStarted(); }); },
                         [this](const MeasurementResult& result) {
                             // The reading is handed to the history before the cycle hears of it,
                             // so it is already there when the cycle decides how to go on.
                             // Capturing result by reference is fine, as Feed calls the event
                             // before it returns.
                             m_history.Store(result);
                             Feed([this, &result] { m_cycle.MeasurementRead(result); });
                         },
                         // A measurement's readout writes its step over the report.
                         [&results] { results.Clear(); }});
    ShowCycle();
    m_history.Attach();
}

// The cycle is told the state even before Build, so that it is up to date when the controls
// appear; only the drawing waits for them.
void MeasurementPage::UpdateControls(const ReaderActivity& activity) {
    m_cycle.SetConnected(activity.connected);
    m_cycle.SetInventoryChain(activity.inventoryChain);
    m_cycle.SetOperationRunning(activity.running);
    if (activity.closing)
        m_cycle.Close();
    if (Built())
        ShowCycle();
}

// Brings the page in line with the cycle: the note, its countdown timer and the state of the
// controls. It can be called at any time and as often as wanted, since it does nothing before
// Build and leaves an unchanged note alone.
void MeasurementPage::ShowCycle() {
    if (!Built())
        return;
    const wxString note = wxString::FromUTF8(m_cycle.SeriesText());
    // Compared with the unwrapped text, because the label itself may hold line breaks put in by
    // Wrap. An unchanged note is not set again.
    if (m_seriesText != note) {
        m_seriesText = note;
        WrapSeriesNote();
    }
    // "next in N s" counts down while a start is pending.
    if (m_cycle.NextStart() && !m_timerNote.IsRunning())
        m_timerNote.Start(1000);
    else if (!m_cycle.NextStart())
        m_timerNote.Stop();
    // Sends the update events to the page and its children now instead of waiting for idle time,
    // so the handlers bound in Build ask Can() at once.
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

// Wrap puts line breaks into the label, so each call starts again from the unwrapped m_seriesText;
// otherwise the breaks for a narrow page would stay after it is widened.
void MeasurementPage::WrapSeriesNote() {
    m_staticTextSeries->SetLabel(m_seriesText);
    m_staticTextSeries->Wrap(m_staticTextSeries->GetSize().x);
}

// The order matters: settings first, so that a step or timer the event sets off uses what the
// fields show now, then the event, then the box and the other controls. An interval changed during
// a series thus reaches the cycle with the next event. Before Build the event still runs, with the
// settings the cycle already has.
void MeasurementPage::Feed(const std::function<void()>& event) {
    if (Built()) {
        m_cycle.SetLoadTimeMs(MeasurementTiming::LoadTimeMs(ToAnsi(m_textCtrlLoadTime->GetValue())));
        m_cycle.SetPeriodMs(MeasurementTiming::RepeatPeriodMs(ToAnsi(m_textCtrlInterval->GetValue())));
        m_cycle.SetContinuous(m_checkBoxContinuous->GetValue());
    }
    event();
    // SetValue on a wxCheckBox sends no wxEVT_CHECKBOX, so this does not lead back into Feed.
    if (Built())
        m_checkBoxContinuous->SetValue(m_cycle.Continuous()); // the cycle may have cleared it
    m_host.UpdateControls();
}

// Only records the state. Run's completion reads it back with FieldIsOn, so it has to arrive
// before that.
void MeasurementPage::ShowField(bool on) {
    m_cycle.FieldReported(on);
}

// The start and stop timers belong to the cycle's state, so closing goes through the cycle, as in
// UpdateControls, and not to the wxTimers directly.
void MeasurementPage::StopTimers() {
    m_cycle.Close();
}

void MeasurementPage::StopAll() {
    m_cycle.ReaderLost();
}

// The session is used on the reader thread only, so its images are cleared by a job posted there.
// The status field is used without a check, so Build must have run.
void MeasurementPage::Shown() {
    m_host.PostToReader([](TagSession& session) { session.results.ClearImages(); });
    m_textCtrlStatus->Clear();
    m_history.RefreshSessions();
}

void MeasurementPage::ShowLimits(double high, double low) {
    m_history.ShowLimits(high, low);
}

void MeasurementPage::ConfigureTag() {
    // Asked again here because a call need not come from the button, whose disabled state would
    // have stopped it.
    if (!Built() || !m_cycle.Can(MeasurementCycle::Control::ConfigureTag))
        return;
    if (!m_host.IsConnected()) {
        m_textCtrlStatus->SetValue(kNoReaderText);
        return;
    }
    // Carries the outcome from the job on the reader thread to the completion on the GUI thread.
    // It is shared because both run after this function has returned; the completion reads it only
    // after the job has written it. It stays false if the job never gets as far as Run's result.
    auto configured = std::make_shared<bool>(false);
    m_host.RunOnReader(
        [this, configured](TagSession& session) {
            TagConfiguration configuration(*session.reader, session.results, *m_view);
            if (session.setupLimits)
                configuration.UseLimitsFromSetup(session.setupLimits->first, session.setupLimits->second);
            *configured = configuration.Run();
            // A measurement needs the field switched on anew with "RF On": it is left off, so the
            // button says so.
            if (*configured)
                session.reader->RfOff();
        },
        [this, configured] {
            // After a failed configuration the cycle is told nothing and keeps its state.
            if (*configured)
                Feed([this] { m_cycle.TagConfigured(); });
        },
        m_textCtrlStatus);
}

// The dialog gets a way to run jobs instead of the host itself. No report field is passed on, so
// its jobs do not name the page's status field for their outcome. The connection state is the one
// at the moment of creation.
std::unique_ptr<CTagSetupDialog> MeasurementPage::NewTagSetupDialog() {
    return std::make_unique<CTagSetupDialog>(
        wxGetTopLevelParent(this),
        [this](ReaderWorker::Job job, std::function<void()> done) {
            m_host.RunOnReader(std::move(job), std::move(done), nullptr);
        },
        m_host.IsConnected());
}

void MeasurementPage::TagSetup() {
    if (!Built() || !m_cycle.Can(MeasurementCycle::Control::TagSetup))
        return;
    std::unique_ptr<CTagSetupDialog> dialog = NewTagSetupDialog();
    // Has to come before ShowModal, which returns only when the dialog is closed.
    dialog->ReadTag();
    dialog->ShowModal();
    // Read while the dialog still exists. Without limits from it, the plot keeps those it has.
    if (const auto limits = dialog->TagLimits())
        m_history.ShowLimits(limits->first, limits->second);
}

void MeasurementPage::SwitchField() {
    if (Built())
        Feed([this] { m_cycle.FieldButton(); });
}

void MeasurementPage::StartClicked() {
    if (Built())
        Feed([this] { m_cycle.Start(); });
}

// The old temperature is cleared too, so it cannot be taken for a result of the attempt that found
// no reader.
void MeasurementPage::NoReader() {
    m_textCtrlTemperature->Clear();
    m_textCtrlStatus->SetValue(kNoReaderText);
}

// Turns a step of the cycle into a job and returns without waiting for it. The jobs run later on
// the reader thread, so they capture loadTimeMs by value and need m_view, set in Attach. Each case
// must fill job; a new step without one would hand an empty function to RunOnReader.
void MeasurementPage::Run(MeasurementCycle::Step step, int loadTimeMs) {
    using Step = MeasurementCycle::Step;
    ReaderWorker::Job job;
    switch (step) {
    case Step::SwitchFieldOn:
        // Switching the field on or off clears the last temperature; the other three steps leave
        // it standing here.
        m_textCtrlTemperature->Clear();
        m_host.EndContinuousInventory();
        job = [this](TagSession& session) {
            MeasurementOperation(*session.reader, session.results, *m_view).SwitchFieldOn();
        };
        break;
    case Step::SwitchFieldOff:
        m_textCtrlTemperature->Clear();
        job = [this](TagSession& session) {
            MeasurementOperation(*session.reader, session.results, *m_view).SwitchFieldOff();
        };
        break;
    case Step::PowerField:
        job = [this](TagSession& session) {
            MeasurementOperation(*session.reader, session.results, *m_view).PowerField();
        };
        break;
    case Step::StartCommand:
        job = [this](TagSession& session) {
            MeasurementOperation(*session.reader, session.results, *m_view).Start();
        };
        break;
    case Step::StopAndRead:
        // The only step that uses the load time; the others ignore the argument.
        job = [this, loadTimeMs](TagSession& session) {
            MeasurementOperation(*session.reader, session.results, *m_view).StopAndRead(loadTimeMs);
        };
        break;
    }
    // The field as the step left it has come with ShowField before this.
    m_host.RunOnReader(
        std::move(job), [this] { Feed([this] { m_cycle.StepEnded(m_cycle.FieldIsOn()); }); },
        m_textCtrlStatus);
}
