/*
 * Reads the tag's four banks in one pass, decodes them and writes the report to the results view.
 * Run powers the field, then fetches UID, MONREG, USER and MONDAT through ReadBank, moving the
 * gauge on after each bank. The images and the decoded values stay in the shared MonitorResults,
 * from which the report is built. The field is switched off again on success and on a failed read
 * alike.
 */
#include "MonitorReadout.h"

#include "CReader.h"
#include "MonitorReport.h"

#include <chrono>

namespace {
enum GaugePosition {
    kGaugeStart = 0,
    kGaugeCleared = 1,
    kGaugeUidRead = 2,
    kGaugeMonregRead = 3,
    kGaugeUserRead = 4,
    kGaugeMondatRead = 5,
    kGaugeHeaderWritten = 6,
    kGaugeTablesWritten = 7,
    kGaugeDone = 8,
};
} // namespace

MonitorReadout::MonitorReadout(CReader& reader, MonitorResults& results, ResultsReadoutView& view)
    : m_reader(reader), m_results(results), m_view(view) {}

void MonitorReadout::ShowText(const char* text) {
    m_view.ClearText();
    m_view.ReplaceText(text);
}

// On failure it leaves the error text on the page and switches the field off itself, so Run only
// has to return false; the gauge then stays at the last step that succeeded.
bool MonitorReadout::ReadBank(const char* busyText, const char* errorText, uint32_t* words, int first,
                              int count) {
    ShowText(busyText);
    // A bank of no blocks (USER at monArea 254/255, MONDAT without records) sends nothing and succeeds.
    if (count <= 0 || m_reader.ReadBlocks(words, first, count) == 0) {
        return true;
    }
    ShowText(errorText);
    m_reader.RfOff();
    return false;
}

bool MonitorReadout::Run(bool connected, std::time_t now) {
    m_view.SetGauge(kGaugeStart);
    m_view.SetGaugeRange(kGaugeRange);
    // Checked before the images are cleared, so a call without a reader leaves those of the
    // previous readout in place.
    if (!connected) {
        m_view.ReplaceText("No Reader connected");
        return false;
    }
    m_results.ClearImages();
    m_view.ResetMonitorData();
    m_view.ClearText();
    m_view.SetGauge(kGaugeCleared);
    m_reader.RfOn();
    m_reader.Clock().Sleep(std::chrono::milliseconds(kPowerUpMs));

    MonitorResults& r = m_results;
    if (!ReadBank("Reading UID Bank...", "Reading UID Bank - Error", r.uidBank.words.data(),
                  TagLayout::kUidFirstBlock, TagLayout::kUidBlocks)) {
        return false;
    }
    m_view.SetGauge(kGaugeUidRead);
    if (!ReadBank("Reading MONREG Bank...", "Reading MONREG Bank - Error", r.monregBank.words.data(),
                  TagLayout::kMonregFirstBlock, TagLayout::kMonregBlocks)) {
        return false;
    }
    m_view.SetGauge(kGaugeMonregRead);
    // Has to sit between the MONREG read and the next two, which take USER's first block and both
    // block counts from this plan.
    r.DecodeReadPlan(m_reader.GetLinkState() == CReader::kLinkStateReady);
    if (!ReadBank("Reading USER Bank...", "Reading USER Bank - Error", r.userBank.words.data(),
                  r.UserFirstBlock(), r.userCount)) {
        return false;
    }
    m_view.SetGauge(kGaugeUserRead);
    if (!ReadBank("Reading MONDAT Bank...", "Reading MONDAT Bank - Error", r.mondatBank.words.data(),
                  TagLayout::kMondatFirstBlock, r.mondatBlocksToRead)) {
        return false;
    }
    m_view.SetGauge(kGaugeMondatRead);
    r.DecodeAll();
    WriteReport(now);
    m_view.ReadoutDecoded(r);
    m_reader.RfOff();
    m_view.SetGauge(kGaugeDone);
    return true;
}

// Expects the results fully decoded, which is why Run calls DecodeAll first. The text is cleared
// once and both parts are appended, replacing the last bank's busy message.
void MonitorReadout::WriteReport(std::time_t now) {
    m_view.SetGauge(kGaugeHeaderWritten);
    m_view.ClearText();
    MonitorReport report(m_results);
    m_view.AppendText(report.HeaderAndParameters(now));
    m_view.SetGauge(kGaugeTablesWritten);
    m_view.AppendText(report.Tables());
}
