// "Get Monitor Results": reads the tag's four banks and writes the monitor results report.

#include "CMainFrame.h"
#include "CReader.h"
#include "MonitorReport.h"
#include "TagPageText.h"
#include "TextConv.h"

#include <ctime>
#include <wx/log.h>

using namespace TagPageText;

namespace {
constexpr int kPowerUpMs = 100; // the batteryless tag powers up from the field
constexpr int kGaugeRange = 8;

enum GaugeStep {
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

void CMainFrame::OnButtonGetResults(wxCommandEvent&) {
#ifndef NDEBUG
    wxLogDebug("read monitor started");
#endif
    m_gaugeResults->SetValue(kGaugeStart);
    m_gaugeResults->SetRange(kGaugeRange);
    if (!m_connected) {
        PutText(m_textCtrlResults, "No Reader connected");
        return;
    }
    ResetMonitorData();
    m_textCtrlResults->Clear();
    m_gaugeResults->SetValue(kGaugeCleared);
    m_reader->RfOn();
    Wait(kPowerUpMs);

    // Each bank read shows its status line first; a failure leaves only its error line.
    struct BankRead {
        const char* busyText;
        const char* errorText;
        uint32_t* words;
        int first;
        int count;
    };
    auto readBank = [this](const BankRead& bank) {
        ClearAndPutText(m_textCtrlResults, bank.busyText);
        RepaintNow(this);
        // A bank of no blocks (USER at monArea 254/255, MONDAT without records) sends nothing.
        if (bank.count <= 0 || m_reader->ReadBlocks(bank.words, bank.first, bank.count) == 0) {
            return true;
        }
        ClearAndPutText(m_textCtrlResults, bank.errorText);
        m_reader->RfOff();
        return false;
    };

    if (!readBank({"Reading UID Bank...", "Reading UID Bank - Error", m_results.uidBank.words.data(),
                   TagLayout::kUidFirstBlock, TagLayout::kUidBlocks})) {
        return;
    }
    m_gaugeResults->SetValue(kGaugeUidRead);
    if (!readBank({"Reading MONREG Bank...", "Reading MONREG Bank - Error", m_results.monregBank.words.data(),
                   TagLayout::kMonregFirstBlock, TagLayout::kMonregBlocks})) {
        return;
    }
    m_gaugeResults->SetValue(kGaugeMonregRead);
    m_results.DecodeReadPlan(m_reader->GetLinkState() == CReader::kLinkStateReady);
    if (!readBank({"Reading USER Bank...", "Reading USER Bank - Error", m_results.userBank.words.data(),
                   m_results.UserFirstBlock(), m_results.userCount})) {
        return;
    }
    m_gaugeResults->SetValue(kGaugeUserRead);
    if (!readBank({"Reading MONDAT Bank...", "Reading MONDAT Bank - Error", m_results.mondatBank.words.data(),
                   TagLayout::kMondatFirstBlock, m_results.mondatBlocksToRead})) {
        return;
    }
    m_gaugeResults->SetValue(kGaugeMondatRead);
    m_results.DecodeAll();

    m_gaugeResults->SetValue(kGaugeHeaderWritten);
    m_textCtrlResults->Clear();
    MonitorReport report(m_results);
    m_textCtrlResults->AppendText(FromAnsi(report.HeaderAndParameters(std::time(nullptr))));
    m_gaugeResults->SetValue(kGaugeTablesWritten);
    m_textCtrlResults->AppendText(FromAnsi(report.Tables()));

    RepaintNow(this);
    m_reader->RfOff();
    m_gaugeResults->SetValue(kGaugeDone);
}
