#include "PageViews.h"

#include "Pictures.h"
#include "ShownText.h"
#include "TextConv.h"

#include <utility>

namespace {
constexpr int kInventoryGaugeIdle = 0;
constexpr int kInventoryGaugeRange = 2;

// Controls keep the text in the toolkit's encoding; the operations speak the program's 8-bit code page.
// These one-line texts may carry what a reader sent: its control bytes are shown by name.
void PutText(wxTextCtrl* control, const std::string& text) {
    control->SetValue(FromAnsi(NameControlBytes(text)));
}
} // namespace

InventoryPagePoster::InventoryPagePoster(std::shared_ptr<GuiMailbox> mailbox, InventoryPageControls controls)
    : m_mailbox(std::move(mailbox)), m_controls(controls) {}

void InventoryPagePoster::Clear(const InventoryPageControls& c) {
    c.uid->Clear();
    c.afi->Clear();
    c.dsfid->Clear();
    c.picture->SetBitmap(PictureBundle("ICO_INVENTORY_SEARCH", kToolPictureSize));
    c.gauge->SetValue(kInventoryGaugeIdle);
    c.gauge->SetRange(kInventoryGaugeRange);
}

void InventoryPagePoster::ClearInventory() {
    m_mailbox->Post([c = m_controls] { Clear(c); });
}

void InventoryPagePoster::ShowUidText(const std::string& text) {
    m_mailbox->Post([uid = m_controls.uid, text] { PutText(uid, text); });
}

void InventoryPagePoster::SetInventoryGauge(int position) {
    m_mailbox->Post([gauge = m_controls.gauge, position] { gauge->SetValue(position); });
}

void InventoryPagePoster::ShowInventory(const InventoryResult& result) {
    m_mailbox->Post([c = m_controls, result] {
        if (!result.found) {
            PutText(c.uid, result.readerLost ? kReaderLostText : "Not Found");
            c.afi->Clear();
            c.dsfid->Clear();
            c.picture->SetBitmap(PictureBundle("ICO_INVENTORY_FAIL", kToolPictureSize));
            return;
        }
        PutText(c.afi, result.fields.afi);
        PutText(c.dsfid, result.fields.dsfid);
        PutText(c.uid, result.fields.uid);
        c.picture->SetBitmap(PictureBundle("ICO_INVENTORY_FOUND", kToolPictureSize));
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

void MeasurementPagePoster::ShowResultsText(const std::string& text) {
    m_mailbox->Post([this, control = m_results, text] {
        control->Clear(); // the results box is always cleared first
        PutText(control, text);
        if (m_hooks.resultsTextReplaced)
            m_hooks.resultsTextReplaced();
    });
}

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

void ResultsPagePoster::ReplaceText(const char* text) {
    m_mailbox->Post([control = m_text, text = std::string(text)] { PutText(control, text); });
}

void ResultsPagePoster::ClearText() {
    m_mailbox->Post([control = m_text] { control->Clear(); });
}

void ResultsPagePoster::AppendText(const std::string& text) {
    m_mailbox->Post([control = m_text, text] { control->AppendText(FromAnsi(text.c_str())); });
}

void ResultsPagePoster::ResetMonitorData() {
    m_mailbox->Post([status = m_measurementStatus] { status->Clear(); });
}
