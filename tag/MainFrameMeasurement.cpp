// Batteryless measurement page: RF field, start and stop of a measurement with the custom command, and
// the temperature it logged.

#include "CLocaleScope.h"
#include "CMainFrame.h"
#include "CReader.h"
#include "MeasurementTiming.h"
#include "TagPageText.h"
#include "TextConv.h"

#include <cstdio>

using namespace TagPageText;

namespace {
constexpr int kStartDelayMs = 100;
constexpr int kRfOnSettleMs = 100;
constexpr int kRfOnReadyMs = 1000;
constexpr int kFieldGapMs = 50;
constexpr int kIcMfgAddress = 0xA0;
constexpr int kIcMfgStartMeasurement = 0x3E04; // IC maker code 0x3E, action 0x04
constexpr int kIcMfgStopMeasurement = 0x3E08;
} // namespace

// Toggles the field according to m_rfOn, the page's own record of it, and keeps the button label
// and the start button in step with that record.
void CMainFrame::OnButtonRf(wxCommandEvent&) {
    m_textCtrlTemperature->Clear();
    RepaintNow(this);
    if (!m_connected) {
        PutText(m_textCtrlStatus, "No Reader connected");
        return;
    }
    if (m_rfOn) {
        m_rfOn = false;
        m_textCtrlStatus->Clear();
        RepaintNow(this);
        PutText(m_textCtrlStatus, "Antenna Power Off...");
        RepaintNow(this);
        m_buttonRf->SetLabel("RF On");
        m_reader->RfOff();
        m_buttonStartMeasurement->Enable(false);
        m_checkBoxContinuous->SetValue(false);
        // Pending measurement timers keep running; a pending start switches the field on again.
        return;
    }
    m_rfOn = true;
    m_textCtrlStatus->Clear();
    RepaintNow(this);
    PutText(m_textCtrlStatus, "Antenna Power On...");
    RepaintNow(this);
    m_checkBoxContinuousInventory->SetValue(false); // ends a continuous inventory
    Wait(kRfOnSettleMs);
    m_reader->RfOn();
    m_buttonRf->SetLabel("RF Off");
    // The start button becomes available only after the field has been on for a full second.
    Wait(kRfOnReadyMs);
    m_buttonStartMeasurement->Enable(true);
}

// Arms the same one-shot timer that StartMeasurement uses for the repeats of a series.
void CMainFrame::OnButtonStartMeasurement(wxCommandEvent&) {
    m_reader->RfOn();
    m_timerMeasureStart->StartOnce(kStartDelayMs);
}

// Drops the field briefly, sends the start command, then arms one timer for the stop and, with
// "Continuous" ticked, another for the next start. It returns without waiting for the measurement;
// StopAndReadMeasurement does the rest.
void CMainFrame::StartMeasurement() {
    if (!m_connected) {
        PutText(m_textCtrlStatus, "No Reader connected");
        return;
    }
    m_reader->RfOn();
    m_buttonStartMeasurement->Enable(false);
    // Read from the box on each start, so an edited load time counts from the next measurement on.
    const int loadTimeMs = MeasurementTiming::LoadTimeMs(ToAnsi(m_textCtrlLoadTime->GetValue()));

    m_textCtrlStatus->Clear();
    RepaintNow(this);
    PutText(m_textCtrlStatus, "Process CMD Start...");
    RepaintNow(this);
    // A batteryless tag lives off the field, so this gap takes its supply away before the start
    // command.
    m_reader->RfOff();
    Wait(kFieldGapMs); // the next command brings the field back

    PutText(m_textCtrlStatus, "Process ICMfg CMD Start...");
    RepaintNow(this);
    PutText(m_textCtrlStatus, "Writing ICMfg CMD Start...");
    RepaintNow(this);
    char answer[CReader::kBufferSize] = {};
    // No timer has been armed yet at this point, so a refused start also ends a series, and the
    // button is enabled for another try.
    if (m_reader->IcMfgCommand(answer, kIcMfgAddress, kIcMfgStartMeasurement) != 0) {
        PutText(m_textCtrlStatus, "Start ICMfg CMD - Error");
        m_buttonStartMeasurement->Enable(true);
        return;
    }
    m_icMfgAnswer = answer;

    m_reader->RfOn();
    PutText(m_textCtrlStatus, "Measuring...");
    // Armed after the field is back on, so the load time does not include the gap or the start
    // command.
    m_timerMeasureStop->StartOnce(loadTimeMs);
    if (m_checkBoxContinuous->GetValue()) {
        // The period runs from here, not from the end of the readout: with a load time of 2000 ms
        // and a period of 5000 ms, the stop is due after 2 s and the next start after 5 s.
        m_timerMeasureStart->StartOnce(
            MeasurementTiming::RepeatPeriodMs(ToAnsi(m_textCtrlInterval->GetValue())));
    } else {
        m_buttonStartMeasurement->Enable(true);
    }
    m_reader->RfOn();
}

// Reads the monitor registers, stops the measurement, then reads the UID bank and the logged data
// and shows the first regular sample. Each error enables the start button again, but none of them
// cancels a start that is already pending, so a series goes on after a failed readout.
void CMainFrame::StopAndReadMeasurement() {
    if (m_reader->ReadBlocks(m_results.monregBank.words.data(), TagLayout::kMonregFirstBlock,
                             TagLayout::kMonregBlocks) != 0) {
        PutText(m_textCtrlStatus, "Reading MONREG Bank - Error"); // goes on with the image it has
        m_buttonStartMeasurement->Enable(true);
    }

    PutText(m_textCtrlStatus, "Process ICMfg CMD Stop...");
    RepaintNow(this);
    PutText(m_textCtrlStatus, "Writing ICMfg CMD Stop...");
    RepaintNow(this);
    char answer[CReader::kBufferSize] = {};
    if (m_reader->IcMfgCommand(answer, kIcMfgAddress, kIcMfgStopMeasurement) != 0) {
        PutText(m_textCtrlStatus, "Stop ICMfg CMD - Error");
        m_buttonStartMeasurement->Enable(true);
        return;
    }
    m_icMfgAnswer = answer;

    if (m_reader->ReadBlocks(m_results.uidBank.words.data(), TagLayout::kUidFirstBlock,
                             TagLayout::kUidBlocks) != 0) {
        PutText(m_textCtrlStatus, "Reading UID Bank - Error");
        m_buttonStartMeasurement->Enable(true);
        return;
    }
    // Has to come after the bank reads and before the MONDAT read, which takes its block count
    // from m_results.
    m_results.DecodeMeasurementPlan(m_reader->GetLinkState() == CReader::kLinkStateReady);

    ClearAndPutText(m_textCtrlResults, "Reading MONDAT Bank...");
    RepaintNow(this);
    // With no blocks to read the reader is not asked, and this is no error: the sample lookup
    // below decides what is shown.
    if (m_results.mondatBlocksToRead > 0 &&
        m_reader->ReadBlocks(m_results.mondatBank.words.data(), TagLayout::kMondatFirstBlock,
                             m_results.mondatBlocksToRead) != 0) {
        ClearAndPutText(m_textCtrlResults, "Reading MONDAT Bank - Error");
        m_buttonStartMeasurement->Enable(true);
        return;
    }

    int raw = 0;
    if (m_results.FirstRegularSample(raw)) {
        char text[CReader::kBufferSize];
        CLocaleScope cLocale; // a decimal point whatever the user's locale
        // The literal is split because C is a hex digit and would otherwise be taken as part of
        // the \xB0 escape. A value of 22.5 is shown with two decimals, as 22.50.
        std::snprintf(text, sizeof text,
                      "%5.2f \xB0"
                      "C",
                      m_results.temperature.Celsius(raw));
        PutText(m_textCtrlTemperature, text);
        RepaintNow(this);
        m_textCtrlStatus->Clear();
        RepaintNow(this);
    } else {
        // The tag logged no record: the field did not load it long enough.
        PutText(m_textCtrlTemperature, "Bat Error");
        RepaintNow(this);
    }
    // In a series the next start is already pending, so the button is not enabled here.
    if (!m_checkBoxContinuous->GetValue()) {
        m_buttonStartMeasurement->Enable(true);
    }
}

// OnButtonGetResults hands this to its view as a callback, so a readout can drop the bank images
// held by the frame.
void CMainFrame::ResetMonitorData() {
    m_results.ClearImages();
    m_textCtrlStatus->Clear();
}
