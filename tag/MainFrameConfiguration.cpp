// "Configure Tag": prepares the tag for batteryless measurement by writing its monitor registers.

#include "CMainFrame.h"
#include "CReader.h"
#include "TagPageText.h"

using namespace TagPageText;

namespace {
constexpr uint32_t kClearStartMonMask = 0x00FF3FFF; // STARTMON, loggingActive and bits 24-31 cleared
constexpr uint32_t kMonAreaForMeasurement = 250;    // 224 MONDAT blocks, interrupt area 0
constexpr uint32_t kTimerForMeasurement = 0;
constexpr uint32_t kLimitsKeptBits = 0x0000FFFF;
constexpr int kLimitHighShift = 24;
constexpr int kLimitLowShift = 16;
constexpr uint32_t kLimitMask = 0xFF;
constexpr int kStopLoggingWaitMs = 500;
} // namespace

// Works in a fixed order: read both banks, take away STARTMON if it is set, then write area, timer
// and temperature limits. The first failed write ends the run with its error text, and registers
// written before it keep their new values.
void CMainFrame::OnButtonConfigureTag(wxCommandEvent&) {
    if (!m_connected) {
        PutText(m_textCtrlStatus, "No Reader connected");
        return;
    }
    m_textCtrlStatus->Clear();
    m_textCtrlTemperature->Clear();
    // The handler goes on with reader calls and waits, so each text is painted at once instead of
    // being left to a later paint event.
    RepaintNow(this);
    m_reader->RfOn();

    PutText(m_textCtrlStatus, "Reading UID Bank...");
    RepaintNow(this);
    if (m_reader->ReadBlocks(m_results.uidBank.words.data(), TagLayout::kUidFirstBlock,
                             TagLayout::kUidBlocks) != 0) {
        PutText(m_textCtrlStatus, "Reading UID Bank - Error"); // nothing below needs the UID bank
    }

    PutText(m_textCtrlStatus, "Reading MONREG Bank...");
    RepaintNow(this);
    // The steps below take the status word and the limits from this image, so a failed read must
    // end the run here, before any register has been written.
    if (m_reader->ReadBlocks(m_results.monregBank.words.data(), TagLayout::kMonregFirstBlock,
                             TagLayout::kMonregBlocks) != 0) {
        PutText(m_textCtrlStatus, "Reading MONREG Bank - Error");
        return;
    }
    const MonregBank& monreg = m_results.monregBank;

    if (monreg.StartMon()) {
        PutText(m_textCtrlStatus, "Logging usually active, hard reset STARTMON");
        RepaintNow(this);
        // STARTMON still being set is logged with one of two causes: a full memory if the overflow
        // flag is set, otherwise a battery voltage problem.
        if (monreg.MemoryOverflow()) {
            m_reader->LogMemoryOverflow();
        } else {
            m_reader->LogVbatProblem();
        }
        Wait(kStopLoggingWaitMs);
        PutText(m_textCtrlStatus, "Writing MONREG Bank delete STARTMON");
        RepaintNow(this);
        // The status word goes back as it was read, apart from the masked bits: 0x81C0C005 would
        // be written as 0x00C00005.
        if (m_reader->WriteBlock(TagLayout::kBlockMonStatus,
                                 monreg.Block(TagLayout::kBlockMonStatus) & kClearStartMonMask) != 0) {
            PutText(m_textCtrlStatus, "Writing MONREG Bank - Error");
            return;
        }
    }

    PutText(m_textCtrlStatus, "Process Area Data...");
    RepaintNow(this);
    PutText(m_textCtrlStatus, "Writing MONREG Bank...");
    RepaintNow(this);
    if (m_reader->WriteBlock(TagLayout::kBlockMonArea, kMonAreaForMeasurement) != 0) {
        PutText(m_textCtrlStatus, "Writing Area - Error");
        return;
    }

    PutText(m_textCtrlStatus, "Process Timer Data...");
    RepaintNow(this);
    PutText(m_textCtrlStatus, "Writing MONREG Bank...");
    RepaintNow(this);
    if (m_reader->WriteBlock(TagLayout::kBlockTimer, kTimerForMeasurement) != 0) {
        PutText(m_textCtrlStatus, "Writing Timer - Error");
        return;
    }

    PutText(m_textCtrlStatus, "Process Temp Data...");
    RepaintNow(this);
    // The limits already on the tag are written back, so configuring never replaces them with zeros.
    const uint32_t limitsRead = monreg.Block(TagLayout::kBlockTempLimits);
    m_tempLimitHighSetting = monreg.TempLimitHighRaw();
    m_tempLimitLowSetting = monreg.TempLimitLowRaw();
    // High limit 0x78, low limit 0x28 and kept bits 0x1234 give 0x78281234. The low limit is
    // masked because the sign bits of a negative value would spill into the high limit's byte; the
    // high limit needs no mask, since the shift pushes its extra bits out of the word.
    const uint32_t limits = (static_cast<uint32_t>(m_tempLimitHighSetting) << kLimitHighShift) +
                            ((static_cast<uint32_t>(m_tempLimitLowSetting) & kLimitMask) << kLimitLowShift) +
                            (limitsRead & kLimitsKeptBits);
    PutText(m_textCtrlStatus, "Writing MONREG Bank...");
    RepaintNow(this);
    if (m_reader->WriteBlock(TagLayout::kBlockTempLimits, limits) != 0) {
        PutText(m_textCtrlStatus, "Writing Temlimit - Error");
        return;
    }

    m_textCtrlStatus->Clear();
    RepaintNow(this);
    PutText(m_textCtrlStatus, "Tag Configured for batteryless measurement!");
    RepaintNow(this);
    // A measurement needs the field switched on again with "RF On".
    m_buttonStartMeasurement->Enable(false);
    // The box is cleared along with the button, so the next measurement is a single one unless the
    // user ticks it again.
    m_checkBoxContinuous->SetValue(false);
}
