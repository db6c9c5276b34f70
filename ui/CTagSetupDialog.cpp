/*
 * Reads a tag's setup into the fields, shows what the user's edits would change and writes them
 * back. ReadTag and OnButtonWrite hand m_run a job that works on the tag and a second function
 * that updates the window; the two share an Outcome. A successful read fills m_banks and m_onTag,
 * the state that FieldsSetup starts from and that Changes and ShowChanges compare with. Write
 * therefore needs a read first, and m_busy keeps a second job from starting while one is under
 * way.
 */
#include "CTagSetupDialog.h"

#include "WindowFonts.h"

#include <cmath>
#include <ctime>

namespace {

// The largest number of minutes a uint32_t start date can hold; converting a larger double to that
// type would be undefined.
constexpr double kMaxStartMinutes = 4294967295.0;
constexpr int kSecondsPerMinute = 60;
constexpr int kLabelPoints = 9;

// Uses a decimal point in every locale, as ParseNumber does, so a number shown here can be read
// back from its field.
wxString Number(double value, int decimals) {
    return wxString::FromCDouble(value, decimals);
}

// Surrounding blanks are allowed and an empty text fails. The conversion alone would accept "inf"
// and "nan", which are no limits, hence the check for a finite value.
bool ParseNumber(const wxString& text, double& value) {
    return text.Strip(wxString::both).ToCDouble(&value) && std::isfinite(value);
}

// A window's mark of a change: bold while it changes something.
void Mark(wxWindow* window, bool changed) {
    if (dynamic_cast<wxStaticText*>(window) == nullptr)
        return; // check boxes are named in the list of changes
    wxFont font = window->GetFont();
    // The font is set only when the weight really changes, because this runs for every mark each
    // time a field is edited.
    if ((font.GetWeight() == wxFONTWEIGHT_BOLD) != changed) {
        font.SetWeight(changed ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
        window->SetFont(font);
    }
}

} // namespace

CTagSetupDialog::CTagSetupDialog(wxWindow* parent, RunOnReader run, bool connected)
    : wxTagSetupDialog(parent), m_run(std::move(run)), m_connected(connected) {
    // Each mark keeps the room its bold form needs, so marking a change never squeezes it.
    for (auto& [field, mark] : m_markOf) {
        if (dynamic_cast<wxStaticText*>(mark) == nullptr)
            continue;
        mark->SetFont(LabelFont(kLabelPoints, true));
        const wxSize bold = mark->GetBestSize();
        mark->SetFont(LabelFont(kLabelPoints, false));
        mark->SetMinSize(bold);
    }
    // Comes after the marks have their bold minimum sizes, so the dialog's own smallest size has
    // room for them.
    GetSizer()->SetSizeHints(this);
    m_textCtrlStatus->SetValue(connected ? "" : "No Reader connected");
    UpdateButtons();
}

// The second functions given to m_run hold their own copy of this shared flag. One that runs after
// the dialog is gone finds it false and returns before touching a member.
CTagSetupDialog::~CTagSetupDialog() {
    *m_alive = false;
}

void CTagSetupDialog::UpdateButtons() {
    m_buttonRead->Enable(m_connected && !m_busy);
    TagSetup fields;
    std::string error;
    // FieldsSetup has to succeed as well, because Changes returns the error text as its single
    // entry when a field cannot be read, and a list that is not empty would then look like a
    // change.
    m_buttonWrite->Enable(m_connected && !m_busy && m_haveSetup && FieldsSetup(fields, error) &&
                          !Changes().empty());
}

void CTagSetupDialog::ReadTag() {
    if (!m_connected || m_busy)
        return;
    // Starts out as a failure with a message, so the user gets a sensible text even if the job
    // never ran.
    struct Outcome {
        bool ok = false;
        TagSetupBanks banks;
        std::string error = "The reader did not answer";
    };
    // Shared by both functions, so the job can still fill it in after the dialog has been
    // destroyed.
    auto outcome = std::make_shared<Outcome>();
    m_busy = true;
    m_textCtrlStatus->SetValue("Reading the tag...");
    UpdateButtons();
    m_run(
        [outcome](TagSession& session) {
            outcome->ok = TagSetupOperation(*session.reader).Read(outcome->banks, outcome->error);
        },
        [this, alive = m_alive, outcome] {
            if (!*alive)
                return;
            m_busy = false;
            // A failed read leaves m_banks, m_onTag and the fields as they were, so an earlier
            // setup can still be edited and written.
            if (outcome->ok) {
                m_banks = outcome->banks;
                m_haveSetup = true;
                ShowSetup(TagSetupCodec::Decode(m_banks));
                m_textCtrlStatus->SetValue("Read from the tag.");
            } else {
                m_textCtrlStatus->SetValue(outcome->error);
            }
            // Needed after success and failure alike: it ends in UpdateButtons, which enables the
            // buttons again now that m_busy is false.
            ShowChanges();
        });
}

// Fills the fields from a decoded setup and makes it the one edits are compared with. m_banks must
// already hold the matching banks, since the interrupt area's range is taken from them, and the
// caller runs ShowChanges afterwards.
void CTagSetupDialog::ShowSetup(const TagSetup& s) {
    m_onTag = s;
    m_limitsKnown = true;
    // ChangeValue sends no text event, so the half-filled fields are not compared with the new
    // setup.
    m_textCtrlStart->ChangeValue(TagSetupCodec::StartText(s.startupDate));
    m_spinDelay->SetValue(s.startupTime);
    m_checkBoxStartLogging->SetValue(s.startLogging);
    m_spinInterval->SetValue(s.monInterval);
    m_spinAverage->SetValue(s.averageExponent);
    m_textCtrlHigh->ChangeValue(Number(s.tempLimitHigh, 2));
    m_textCtrlLow->ChangeValue(Number(s.tempLimitLow, 2));
    m_textCtrlXLow->ChangeValue(Number(s.xLimitLow, 3));
    m_textCtrlXHigh->ChangeValue(Number(s.xLimitHigh, 3));
    m_textCtrlYLow->ChangeValue(Number(s.yLimitLow, 3));
    m_textCtrlYHigh->ChangeValue(Number(s.yLimitHigh, 3));
    m_checkBoxTemperature->SetValue(s.tempEnable);
    m_radioTemperatureMode->SetSelection(s.outbandMode ? 1 : 0);
    m_checkBoxX->SetValue(s.xSensorEnable);
    m_checkBoxXDifferential->SetValue(s.xDifferential);
    m_checkBoxY->SetValue(s.ySensorEnable);
    m_checkBoxYDifferential->SetValue(s.yDifferential);
    m_checkBoxInterrupt->SetValue(s.interruptMode);
    // The range goes before the value, because a spin control limits a value to the range it has
    // at that moment. A negative maximum becomes 0, which leaves 0 as the only choice.
    m_spinInterruptArea->SetRange(0, std::max(0, TagSetupCodec::MaxInterruptArea(m_banks)));
    m_spinInterruptArea->SetValue(s.interruptArea);
    m_spinInterruptTimer->SetValue(s.interruptTimer);
    m_spinInterruptAverage->SetValue(s.interruptAverage);
}

// Builds the setup the fields describe. On failure it returns false, error names the first field
// that could not be read, and s is only partly filled.
bool CTagSetupDialog::FieldsSetup(TagSetup& s, std::string& error) const {
    // Starting from the tag's setup lets anything without a field here keep the tag's value.
    s = m_onTag;
    int64_t seconds = 0;
    const std::string start = m_textCtrlStart->GetValue().utf8_string();
    if (!TagSetupCodec::ParseStartText(start, std::time(nullptr), seconds)) {
        error = "Start date \"" + start + "\": give YYYY-MM-DD HH:MM";
        return false;
    }
    // Whole minutes, rounded down: 119 seconds give 1. Rounding down also turns one second before
    // 1970 into -1, which is refused below, where cutting off the fraction would give 0 and pass.
    const double minutes = std::floor(static_cast<double>(seconds) / kSecondsPerMinute);
    if (minutes < 0 || minutes > kMaxStartMinutes) {
        error = "Start date \"" + start + "\" is before 1970 or too far ahead";
        return false;
    }
    s.startupDate = static_cast<uint32_t>(minutes);
    s.startupTime = m_spinDelay->GetValue();
    s.startLogging = m_checkBoxStartLogging->GetValue();
    s.monInterval = m_spinInterval->GetValue();
    s.averageExponent = m_spinAverage->GetValue();
    // Each text is read straight into its member of s through the pointer, and the order of the
    // rows decides which bad field is reported first.
    const struct {
        wxTextCtrl* field;
        double* value;
        const char* name;
    } numbers[] = {
        {m_textCtrlHigh, &s.tempLimitHigh, "High limit"}, {m_textCtrlLow, &s.tempLimitLow, "Low limit"},
        {m_textCtrlXLow, &s.xLimitLow, "X low limit"},    {m_textCtrlXHigh, &s.xLimitHigh, "X high limit"},
        {m_textCtrlYLow, &s.yLimitLow, "Y low limit"},    {m_textCtrlYHigh, &s.yLimitHigh, "Y high limit"},
    };
    for (const auto& number : numbers) {
        if (!ParseNumber(number.field->GetValue(), *number.value)) {
            error =
                std::string(number.name) + " \"" + number.field->GetValue().utf8_string() + "\" is no number";
            return false;
        }
    }
    s.tempEnable = m_checkBoxTemperature->GetValue();
    s.outbandMode = m_radioTemperatureMode->GetSelection() == 1;
    s.xSensorEnable = m_checkBoxX->GetValue();
    s.xDifferential = m_checkBoxXDifferential->GetValue();
    s.ySensorEnable = m_checkBoxY->GetValue();
    s.yDifferential = m_checkBoxYDifferential->GetValue();
    s.interruptMode = m_checkBoxInterrupt->GetValue();
    s.interruptArea = m_spinInterruptArea->GetValue();
    s.interruptTimer = m_spinInterruptTimer->GetValue();
    s.interruptAverage = m_spinInterruptAverage->GetValue();
    // A limit the tag can hold becomes the step it keeps, so a value typed as shown changes nothing.
    const TagSetupRange temperatures = TagSetupCodec::TemperatureLimitRange(m_banks);
    for (double* limit : {&s.tempLimitHigh, &s.tempLimitLow}) {
        if (*limit >= temperatures.low && *limit <= temperatures.high)
            *limit = TagSetupCodec::TemperatureOfRaw(m_banks,
                                                     TagSetupCodec::NearestTemperatureRaw(m_banks, *limit));
    }
    return true;
}

// Names what differs between the fields and m_onTag. Related fields share one name, so changing
// both X limits gives a single "X limits". Before the first read the list is empty.
std::vector<std::string> CTagSetupDialog::Changes() const {
    std::vector<std::string> changes;
    if (!m_haveSetup)
        return changes;
    TagSetup s;
    std::string error;
    if (!FieldsSetup(s, error))
        return {error};
    const TagSetup& t = m_onTag;
    const struct {
        bool changed;
        const char* name;
    } fields[] = {
        {s.startupDate != t.startupDate, "start date"},
        {s.startupTime != t.startupTime, "delay"},
        {s.startLogging != t.startLogging, s.startLogging ? "start logging" : "stop logging"},
        {s.monInterval != t.monInterval, "interval"},
        {s.averageExponent != t.averageExponent, "averaging"},
        {s.tempLimitHigh != t.tempLimitHigh, "high limit"},
        {s.tempLimitLow != t.tempLimitLow, "low limit"},
        {s.xLimitLow != t.xLimitLow || s.xLimitHigh != t.xLimitHigh, "X limits"},
        {s.yLimitLow != t.yLimitLow || s.yLimitHigh != t.yLimitHigh, "Y limits"},
        {s.tempEnable != t.tempEnable, "temperature"},
        {s.outbandMode != t.outbandMode, "outband"},
        {s.xSensorEnable != t.xSensorEnable || s.xDifferential != t.xDifferential, "X sensor"},
        {s.ySensorEnable != t.ySensorEnable || s.yDifferential != t.yDifferential, "Y sensor"},
        {s.interruptMode != t.interruptMode || s.interruptArea != t.interruptArea ||
             s.interruptTimer != t.interruptTimer || s.interruptAverage != t.interruptAverage,
         "interrupt"},
    };
    for (const auto& field : fields)
        if (field.changed)
            changes.push_back(field.name);
    return changes;
}

// Brings the list of changes, the marks and the buttons in line with the fields. It has to run
// after every edit and after every finished job.
void CTagSetupDialog::ShowChanges() {
    TagSetup s;
    std::string error;
    const bool valid = m_haveSetup && FieldsSetup(s, error);
    if (!m_haveSetup) {
        m_textCtrlChanges->SetValue("");
    } else if (!valid) {
        m_textCtrlChanges->SetValue(wxString::FromUTF8("Cannot write: " + error));
    } else {
        std::string list;
        for (const std::string& change : Changes())
            list += (list.empty() ? "" : ", ") + change;
        m_textCtrlChanges->SetValue(list.empty() ? wxString("No changes")
                                                 : wxString::FromUTF8("Will change: " + list));
    }
    const TagSetup& t = m_onTag;
    // Compares the numbers as they are shown, so a mark follows what the user sees: with 25.004 on
    // the tag and two decimals, the field shows 25.00 and typing 25 marks nothing. A text that is
    // no number counts as changed, which points to the field to correct.
    auto changedText = [](wxTextCtrl* field, double tag, int decimals) {
        double value = 0;
        return !ParseNumber(field->GetValue(), value) || Number(value, decimals) != Number(tag, decimals);
    };
    const struct {
        wxWindow* field;
        bool changed;
    } marks[] = {
        {m_textCtrlStart, valid && s.startupDate != t.startupDate},
        {m_spinDelay, s.startupTime != t.startupTime},
        {m_checkBoxStartLogging, valid && s.startLogging != t.startLogging},
        {m_spinInterval, valid && s.monInterval != t.monInterval},
        {m_spinAverage, valid && s.averageExponent != t.averageExponent},
        {m_textCtrlHigh, changedText(m_textCtrlHigh, t.tempLimitHigh, 2)},
        {m_textCtrlLow, changedText(m_textCtrlLow, t.tempLimitLow, 2)},
        {m_textCtrlXLow, changedText(m_textCtrlXLow, t.xLimitLow, 3)},
        {m_textCtrlXHigh, changedText(m_textCtrlXHigh, t.xLimitHigh, 3)},
        {m_textCtrlYLow, changedText(m_textCtrlYLow, t.yLimitLow, 3)},
        {m_textCtrlYHigh, changedText(m_textCtrlYHigh, t.yLimitHigh, 3)},
        {m_checkBoxTemperature, valid && s.tempEnable != t.tempEnable},
        {m_radioTemperatureMode, valid && s.outbandMode != t.outbandMode},
        {m_checkBoxX, valid && s.xSensorEnable != t.xSensorEnable},
        {m_checkBoxXDifferential, valid && s.xDifferential != t.xDifferential},
        {m_checkBoxY, valid && s.ySensorEnable != t.ySensorEnable},
        {m_checkBoxYDifferential, valid && s.yDifferential != t.yDifferential},
        {m_checkBoxInterrupt, valid && s.interruptMode != t.interruptMode},
        {m_spinInterruptArea, valid && s.interruptArea != t.interruptArea},
        {m_spinInterruptTimer, valid && s.interruptTimer != t.interruptTimer},
        {m_spinInterruptAverage, valid && s.interruptAverage != t.interruptAverage},
    };
    // Before the first read there is nothing to compare with, so no mark is bold.
    for (const auto& mark : marks)
        Mark(m_markOf[mark.field], m_haveSetup && mark.changed);
    UpdateButtons();
}

void CTagSetupDialog::OnFieldChanged(wxCommandEvent&) {
    ShowChanges();
}

void CTagSetupDialog::OnButtonNow(wxCommandEvent&) {
    // The division drops the seconds, giving the whole minutes that FieldsSetup works with.
    // SetValue, unlike ChangeValue, sends a text event, as if the user had typed the date.
    m_textCtrlStart->SetValue(TagSetupCodec::StartText(
        static_cast<uint32_t>(static_cast<int64_t>(std::time(nullptr)) / kSecondsPerMinute)));
}

void CTagSetupDialog::OnButtonRead(wxCommandEvent&) {
    ReadTag();
}

void CTagSetupDialog::OnButtonWrite(wxCommandEvent&) {
    if (!m_buttonWrite->IsEnabled())
        return; // a disabled button waits, however the event came
    TagSetup wanted;
    std::string error;
    // Validate runs only once all fields could be read, and returns an empty text when it has no
    // objection. Either way error holds the message to show.
    if (!FieldsSetup(wanted, error) || !(error = TagSetupCodec::Validate(m_banks, wanted)).empty()) {
        m_textCtrlStatus->SetValue(wxString::FromUTF8("Not written: " + error));
        return;
    }
    struct Outcome {
        bool ok = false;
        bool readBack = false;
        std::vector<TagSetupBlockWrite> written;
        TagSetupBanks banks;
        std::string error = "The reader did not answer; nothing written";
    };
    auto outcome = std::make_shared<Outcome>();
    m_busy = true;
    m_textCtrlStatus->SetValue("Writing to the tag...");
    UpdateButtons();
    // The banks and the wanted setup go into the job as copies, so editing a field while the job
    // waits or runs does not alter what is written.
    m_run(
        [outcome, banks = m_banks, wanted](TagSession& session) {
            TagSetupOperation operation(*session.reader);
            outcome->ok = operation.Apply(banks, wanted, outcome->written, outcome->error);
            // Looks through the written blocks even when Apply reports a failure, so limits listed
            // as written reach the session all the same.
            for (const TagSetupBlockWrite& write : outcome->written) {
                if (write.block == TagLayout::kBlockTempLimits) {
                    // "Configure Tag" keeps the limits the user set here.
                    session.setupLimits =
                        std::make_pair(static_cast<int>(TagLayout::Bits(write.after, 24, 31)),
                                       static_cast<int>(TagLayout::Bits(write.after, 16, 23)));
                }
            }
            // Reads the tag again only after a successful write; the result is kept apart in
            // readBack, so a failed reading is not reported as a failed write.
            if (outcome->ok)
                outcome->readBack = operation.Read(outcome->banks, outcome->error);
        },
        [this, alive = m_alive, outcome] {
            if (!*alive)
                return;
            m_busy = false;
            std::string blocks;
            for (const TagSetupBlockWrite& write : outcome->written)
                blocks += (blocks.empty() ? "" : ", ") + std::to_string(write.block);
            // Only a setup read back from the tag replaces m_banks and m_onTag. In the other two
            // cases the fields keep the user's entries, and the comparison stays with the setup
            // read before.
            if (outcome->ok && outcome->readBack) {
                m_banks = outcome->banks;
                ShowSetup(TagSetupCodec::Decode(m_banks));
                m_textCtrlStatus->SetValue("Written and read back: blocks " + blocks + ".");
            } else if (outcome->ok) {
                m_textCtrlStatus->SetValue("Written and read back: blocks " + blocks +
                                           "; reading the setup again: " + outcome->error);
            } else {
                m_textCtrlStatus->SetValue(wxString::FromUTF8(outcome->error));
            }
            ShowChanges();
        });
}

void CTagSetupDialog::OnButtonClose(wxCommandEvent&) {
    // EndModal may only be called while the dialog is shown modally. Otherwise it is just hidden
    // and keeps its fields for the next time. The result is wxID_CANCEL even after a write, since
    // writing happens at once and not on closing.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

// The event is neither skipped nor answered with Destroy, so closing does not delete the window,
// and a job still running can report to it.
void CTagSetupDialog::OnClose(wxCloseEvent&) {
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}
