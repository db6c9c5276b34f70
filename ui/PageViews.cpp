/*
 * Carries what the reader thread reports to the page controls on the GUI thread, as closures
 * posted to a shared GuiMailbox. The inventory poster merges its calls: each changes one wanted
 * state under a mutex, and a single queued showing copies that state to the controls. The
 * measurement and results posters post one closure per call, so their calls take effect one by one
 * in the order made. The closures hold plain pointers to the poster or its controls, which must
 * therefore still exist when the mailbox runs them.
 */
#include "PageViews.h"

#include "Pictures.h"
#include "ShownText.h"
#include "TextConv.h"

#include <cstring>
#include <utility>

namespace {
constexpr int kInventoryGaugeIdle = 0;
constexpr int kInventoryGaugeRange = 2;

// Controls keep the text in the toolkit's encoding; the operations speak the program's 8-bit code page.
// These one-line texts may carry what a reader sent: its control bytes are shown by name.
// Set only when it changes: setting a field repaints it.
void PutText(wxTextCtrl* control, const std::string& text) {
    const wxString value = FromAnsi(NameControlBytes(text));
    if (control->GetValue() != value)
        control->SetValue(value);
}
} // namespace

// The wanted state starts as Cleared() because a plain Shown has a null picture, which ShowWanted
// would hand to strcmp and PictureBundle.
InventoryPagePoster::InventoryPagePoster(std::shared_ptr<GuiMailbox> mailbox, InventoryPageControls controls)
    : m_mailbox(std::move(mailbox)), m_controls(controls), m_wanted(Cleared()) {}

InventoryPagePoster::Shown InventoryPagePoster::Cleared() {
    Shown cleared;
    cleared.picture = "ICO_INVENTORY_SEARCH";
    cleared.gauge = kInventoryGaugeIdle;
    cleared.range = kInventoryGaugeRange;
    return cleared;
}

// Has to come before the run's first call: m_resultCame is still true from the last result, and
// with it a quiet run's ClearInventory would empty the page.
void InventoryPagePoster::BeginRun(bool quiet) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quiet = quiet;
    m_resultCame = false;
}

// The inner block gives the mutex back before ShowWanted locks it again; a std::mutex locked twice
// by one thread would hang.
void InventoryPagePoster::ClearNow() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wanted = Cleared();
    }
    ShowWanted();
}

// Held changes are dropped, not kept for later. In a quiet run a clear and gauge position 1 before
// the result leave no trace; once ShowInventory has set m_resultCame, position 2 is applied. The
// change runs with the mutex held, so it must not call back into the poster.
void InventoryPagePoster::Change(bool holdInQuietRun, const std::function<void(Shown&)>& change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (holdInQuietRun && m_quiet && !m_resultCame)
        return;
    change(m_wanted);
    // The queued showing has not copied m_wanted yet, so it will carry this change too.
    if (m_queued)
        return;
    m_queued = true;
    m_mailbox->Post([this] { ShowWanted(); });
}

void InventoryPagePoster::ShowWanted() {
    Shown wanted;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wanted = m_wanted;
        // Reset under the same lock as the copy: a change made before is in the copy, and one made
        // after queues a new showing, so none is lost.
        m_queued = false;
    }
    PutText(m_controls.uid, wanted.uid);
    PutText(m_controls.afi, wanted.afi);
    PutText(m_controls.dsfid, wanted.dsfid);
    if (m_picture == nullptr || std::strcmp(m_picture, wanted.picture) != 0) {
        m_controls.picture->SetBitmap(PictureBundle(wanted.picture, kToolPictureSize));
        m_picture = wanted.picture;
    }
    // The range goes first, since a gauge position is only valid within the current range.
    if (m_controls.gauge->GetRange() != wanted.range)
        m_controls.gauge->SetRange(wanted.range);
    if (m_controls.gauge->GetValue() != wanted.gauge)
        m_controls.gauge->SetValue(wanted.gauge);
}

void InventoryPagePoster::ClearInventory() {
    Change(true, [](Shown& shown) { shown = Cleared(); });
}

void InventoryPagePoster::ShowUidText(const std::string& text) {
    Change(true, [&text](Shown& shown) { shown.uid = text; });
}

void InventoryPagePoster::SetInventoryGauge(int position) {
    Change(true, [position](Shown& shown) { shown.gauge = position; });
}

// The flag is set before Change, in its own lock because Change takes the mutex itself. A result
// is shown even in a quiet run, and gauge calls after it get through again.
void InventoryPagePoster::ShowInventory(const InventoryResult& result) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_resultCame = true;
    }
    Change(false, [&result](Shown& shown) {
        if (!result.found) {
            shown.uid = result.readerLost ? kReaderLostText : "Not Found";
            shown.afi.clear();
            shown.dsfid.clear();
            shown.picture = "ICO_INVENTORY_FAIL";
            return;
        }
        shown.afi = result.fields.afi;
        shown.dsfid = result.fields.dsfid;
        shown.uid = result.fields.uid;
        shown.picture = "ICO_INVENTORY_FOUND";
    });
}

MeasurementPagePoster::MeasurementPagePoster(std::shared_ptr<GuiMailbox> mailbox, wxTextCtrl* status,
                                             wxTextCtrl* temperature, wxTextCtrl* results,
                                             MeasurementHooks hooks)
    : m_mailbox(std::move(mailbox)), m_status(status), m_temperature(temperature), m_results(results),
      m_hooks(std::move(hooks)) {}

void MeasurementPagePoster::ShowStatus(const std::string& text) {
    m_mailbox->Post([control = m_status, text] { PutText(control, text); });
}

void MeasurementPagePoster::ShowTemperature(const std::string& text) {
    m_mailbox->Post([control = m_temperature, text] { PutText(control, text); });
}

// The text is captured by value because the caller's string may be gone when the closure runs.
void MeasurementPagePoster::ShowResultsText(const std::string& text) {
    m_mailbox->Post([this, control = m_results, text] {
        control->Clear(); // the results box is always cleared first
        PutText(control, text);
        if (m_hooks.resultsTextReplaced)
            m_hooks.resultsTextReplaced();
    });
}

// This hook and the next two are called without a test, so they must be set; only
// resultsTextReplaced may be empty.
void MeasurementPagePoster::FieldSwitched(bool on) {
    m_mailbox->Post([this, on] { m_hooks.fieldSwitched(on); });
}

void MeasurementPagePoster::MeasurementStarted() {
    m_mailbox->Post([this] { m_hooks.measurementStarted(); });
}

void MeasurementPagePoster::MeasurementRead(const MeasurementResult& result) {
    m_mailbox->Post([this, result] { m_hooks.measurementRead(result); });
}

ResultsPagePoster::ResultsPagePoster(std::shared_ptr<GuiMailbox> mailbox, wxGauge* gauge, wxTextCtrl* text,
                                     wxTextCtrl* measurementStatus,
                                     std::function<void(const MonitorResults&)> decoded)
    : m_mailbox(std::move(mailbox)), m_gauge(gauge), m_text(text), m_measurementStatus(measurementStatus),
      m_decoded(std::move(decoded)) {}

void ResultsPagePoster::ReadoutDecoded(const MonitorResults& results) {
    m_mailbox->Post([this, copy = results] {
        if (m_decoded)
            m_decoded(copy);
    });
}

void ResultsPagePoster::SetGaugeRange(int range) {
    m_mailbox->Post([gauge = m_gauge, range] { gauge->SetRange(range); });
}

void ResultsPagePoster::SetGauge(int position) {
    m_mailbox->Post([gauge = m_gauge, position] { gauge->SetValue(position); });
}

// Copied into a string at once, as the pointer need not outlive the call; text must not be null.
void ResultsPagePoster::ReplaceText(const char* text) {
    m_mailbox->Post([control = m_text, text = std::string(text)] { PutText(control, text); });
}

void ResultsPagePoster::ClearText() {
    m_mailbox->Post([control = m_text] { control->Clear(); });
}

void ResultsPagePoster::AppendText(const std::string& text) {
    m_mailbox->Post([control = m_text, text] { control->AppendText(FromAnsi(text.c_str())); });
}

// Empties the status field handed in by the measurement page; the poster holds no monitor data
// itself.
void ResultsPagePoster::ResetMonitorData() {
    m_mailbox->Post([status = m_measurementStatus] { status->Clear(); });
}
