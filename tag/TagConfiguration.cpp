/*
 * Reads the tag's UID and monitor registers, then writes the start bit, monitor area, timer and
 * temperature limits one block at a time, reporting each step to the view. A failed MONREG read or
 * a failed write ends the run, and blocks written before it stay changed on the tag. The words
 * read at the start decide whether logging must be stopped and which limits are written back.
 */
#include "TagConfiguration.h"

#include "CReader.h"

#include <chrono>

namespace {
// Keeps bits 0 to 13 and 16 to 23: 0x0003C105 becomes 0x00030105.
constexpr uint32_t kClearStartMonMask = 0x00FF3FFF; // STARTMON, loggingActive and bits 24-31 cleared
constexpr uint32_t kMonAreaForMeasurement = 250;    // 224 MONDAT blocks, interrupt area 0
constexpr uint32_t kTimerForMeasurement = 0;
constexpr uint32_t kLimitsKeptBits = 0x0000FFFF;
constexpr int kLimitHighShift = 24;
constexpr int kLimitLowShift = 16;
constexpr uint32_t kLimitMask = 0xFF;
} // namespace

TagConfiguration::TagConfiguration(CReader& reader, MonitorResults& results, MeasurementPageView& view)
    : m_reader(reader), m_results(results), m_view(view) {}

// Shows errorText only on failure, so the caller just has to return.
bool TagConfiguration::Write(int block, uint32_t value, const char* errorText) {
    if (m_reader.WriteBlock(block, value) == 0)
        return true;
    m_view.ShowStatus(errorText);
    return false;
}

bool TagConfiguration::Run() {
    m_view.ShowStatus("");
    m_view.ShowTemperature("");
    m_reader.RfOn();

    m_view.ShowStatus("Reading UID Bank...");
    if (m_reader.ReadBlocks(m_results.uidBank.words.data(), TagLayout::kUidFirstBlock,
                            TagLayout::kUidBlocks) != 0) {
        m_view.ShowStatus("Reading UID Bank - Error"); // nothing below needs the UID bank
    }

    m_view.ShowStatus("Reading MONREG Bank...");
    if (m_reader.ReadBlocks(m_results.monregBank.words.data(), TagLayout::kMonregFirstBlock,
                            TagLayout::kMonregBlocks) != 0) {
        m_view.ShowStatus("Reading MONREG Bank - Error");
        return false;
    }
    // Refers to the image as read. Run does not store the words it writes there, so the image
    // still shows the old registers afterwards.
    const MonregBank& monreg = m_results.monregBank;

    if (monreg.StartMon()) {
        m_view.ShowStatus("Logging usually active, hard reset STARTMON");
        // The overflow flag only chooses what is logged; the wait and the stop are the same either
        // way.
        if (monreg.MemoryOverflow()) {
            m_reader.LogMemoryOverflow();
        } else {
            m_reader.LogVbatProblem();
        }
        m_reader.Clock().Sleep(std::chrono::milliseconds(kStopLoggingWaitMs));
        m_view.ShowStatus("Writing MONREG Bank delete STARTMON");
        if (!Write(TagLayout::kBlockMonStatus, monreg.Block(TagLayout::kBlockMonStatus) & kClearStartMonMask,
                   "Writing MONREG Bank - Error"))
            return false;
    }

    m_view.ShowStatus("Process Area Data...");
    m_view.ShowStatus("Writing MONREG Bank...");
    // The whole word is replaced, so the averaging exponent and the alarm counter in block 20
    // become 0 too.
    if (!Write(TagLayout::kBlockMonArea, kMonAreaForMeasurement, "Writing Area - Error"))
        return false;

    m_view.ShowStatus("Process Timer Data...");
    m_view.ShowStatus("Writing MONREG Bank...");
    if (!Write(TagLayout::kBlockTimer, kTimerForMeasurement, "Writing Timer - Error"))
        return false;

    m_view.ShowStatus("Process Temp Data...");
    // The limits already on the tag are written back, so configuring never replaces them with zeros; limits
    // the user set in a setup take their place.
    const uint32_t limitsRead = monreg.Block(TagLayout::kBlockTempLimits);
    // The pair holds the high limit first. Both fields keep the value as given, before the mask
    // below cuts it to 8 bits.
    tempLimitHighSetting = m_setupLimits ? m_setupLimits->first : monreg.TempLimitHighRaw();
    tempLimitLowSetting = m_setupLimits ? m_setupLimits->second : monreg.TempLimitLowRaw();
    // The three parts do not overlap, so adding them cannot carry. High 200, low 50 and a lower
    // half of 0x1234 give 0xC8321234.
    const uint32_t limits = ((static_cast<uint32_t>(tempLimitHighSetting) & kLimitMask) << kLimitHighShift) +
                            ((static_cast<uint32_t>(tempLimitLowSetting) & kLimitMask) << kLimitLowShift) +
                            (limitsRead & kLimitsKeptBits);
    m_view.ShowStatus("Writing MONREG Bank...");
    if (!Write(TagLayout::kBlockTempLimits, limits, "Writing Temlimit - Error"))
        return false;

    m_view.ShowStatus("");
    m_view.ShowStatus("Tag Configured for batteryless measurement!");
    return true;
}
