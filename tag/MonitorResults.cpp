/*
 * Decodes the raw bank images into the fields that the report and the tables use, in two stages. A
 * plan stage needs only the UID and MONREG images and works out how much of the other banks is to
 * be read; the full stage runs once those are filled. The full stage builds on values the plan
 * left behind, namely the raw calibration, the temperature offset and the user count, so it must
 * not run first.
 */
#include "MonitorResults.h"

#include "TagDate.h"

#include <algorithm>

namespace {
// A MONDAT read never runs past the tag's last block.
constexpr int kMondatBlocksOnTag = TagLayout::kBlockCount - TagLayout::kMondatFirstBlock;
} // namespace

// Only the images are zeroed; decoded fields keep their values until the next decode.
void MonitorResults::ClearImages() {
    uidBank.words.fill(0);
    monregBank.words.fill(0);
    userBank.words.fill(0);
    mondatBank.words.fill(0);
}

// Leaves the slope to the callers, which convert the raw value in different ways.
void MonitorResults::DecodeCalibration() {
    tagType = uidBank.TagType();
    uidBank.LoadTempCalibration(tempSlopeRaw, tempOffsetRaw); // other types keep the previous values
    temperature.offset = tempOffsetRaw;
}

void MonitorResults::DecodePartition() {
    monArea = monregBank.MonArea();
    monCounter = monregBank.MonCounter();
    interruptCounter = monregBank.InterruptCounter();
    interruptArea = monregBank.InterruptArea();
}

void MonitorResults::UpdateMondatBlocksToRead() {
    // Regular records can start behind the interrupt area, so 10 records after an area of 4 need
    // 14 blocks. The two other terms cap the sum at the monitor partition and at the end of the
    // tag.
    mondatBlocksToRead = std::min({monCounter + interruptArea, monSize, kMondatBlocksOnTag});
}

void MonitorResults::DecodeReadPlan(bool linkConnected) {
    DecodeCalibration();
    temperature.slope = TemperatureScale::ScaledSlope(tempSlopeRaw); // 1.0 for raw 0 follows in DecodeAll
    DecodePartition();
    // Without a link the earlier sizes stay, and the block count below is still worked out from
    // them. The partition must be decoded before this, as both sizes depend on monArea.
    if (linkConnected) {
        userCount = TagLayout::UserCountFor(monArea);
        monSize = TagLayout::MonSizeFor(monArea);
    }
    UpdateMondatBlocksToRead();
}

void MonitorResults::DecodeMeasurementPlan(bool linkConnected) {
    DecodeCalibration();
    temperature.slope = TemperatureScale::SlopeFromRaw(tempSlopeRaw);
    DecodePartition();
    if (linkConnected) {
        monSize = TagLayout::MonSizeFor(monArea);
    }
    UpdateMondatBlocksToRead();
}

void MonitorResults::DecodeAll() {
    const MonregBank& reg = monregBank;
    uidText = uidBank.UidText();
    afiByte = reg.AfiByte();
    icMfgCode = uidBank.IcMfgCode();
    tagVersion = uidBank.TagVersion();
    tagRevision = uidBank.TagRevision();

    startMon = reg.StartMon();
    loggingActive = reg.LoggingActive();
    memoryOverflow = reg.MemoryOverflow();
    alarmFlag = reg.AlarmFlag();
    battError = reg.BattError();
    interruptFlag = reg.InterruptFlag();
    outbandMode = reg.OutbandMode();
    monCounter = reg.MonCounter();
    interruptCounter = reg.InterruptCounter();

    startupTime = reg.StartupTime();
    monInterval = reg.MonInterval();
    // Replaces the slope from the read plan and has to precede the two limits, which are converted
    // with it.
    temperature.slope = TemperatureScale::SlopeFromRaw(tempSlopeRaw);
    tempLimitHigh = temperature.Celsius(reg.TempLimitHighRaw());
    tempLimitLow = temperature.Celsius(reg.TempLimitLowRaw());
    averageExponent = reg.AverageExponent();
    alarmMonCounter = reg.AlarmMonCounter();

    tempEnable = reg.TempEnable();
    xSensorEnable = reg.XSensorEnable();
    ySensorEnable = reg.YSensorEnable();
    interruptMode = reg.InterruptMode();
    x.differential = reg.XDifferential();
    y.differential = reg.YDifferential();

    xAdjustPositive = CapacitanceChannel::AdjustPicofarad(reg.XAdjustPositive());
    xAdjustNegative = CapacitanceChannel::AdjustPicofarad(reg.XAdjustNegative());
    yAdjustPositive = CapacitanceChannel::AdjustPicofarad(reg.YAdjustPositive());
    yAdjustNegative = CapacitanceChannel::AdjustPicofarad(reg.YAdjustNegative());
    xAdjustPositiveEnabled = reg.XAdjustPositiveEnabled();
    xAdjustNegativeEnabled = reg.XAdjustNegativeEnabled();
    yAdjustPositiveEnabled = reg.YAdjustPositiveEnabled();
    yAdjustNegativeEnabled = reg.YAdjustNegativeEnabled();

    x.calibration = reg.XCalibration();
    y.calibration = reg.YCalibration();
    interruptArea = reg.InterruptArea();
    interruptTimer = reg.InterruptTimer();
    interruptAverage = reg.InterruptAverage();
    xLimitHigh = x.LimitPicofarad(reg.XLimitHighRaw());
    xLimitLow = x.LimitPicofarad(reg.XLimitLowRaw());
    yLimitHigh = y.LimitPicofarad(reg.YLimitHighRaw());
    yLimitLow = y.LimitPicofarad(reg.YLimitLowRaw());
    x.normFactor = reg.XNormFactor();
    x.normOffset = reg.XNormOffset();
    y.normFactor = reg.YNormFactor();
    y.normOffset = reg.YNormOffset();

    startupDate = userBank.StartupDate(userCount);
    startupSeconds = TagDate::MinutesToSeconds(startupDate);
    // Outband dating starts afresh with each full decode.
    wrapCount = 0;
}

// On false, raw is left untouched. With an interrupt area of 4, at least 5 blocks must have been
// read, since element 4 is the fifth.
bool MonitorResults::FirstRegularSample(int& raw) const {
    if (monCounter == 0 || interruptArea >= mondatBlocksToRead || !MondatBank::HasElement(interruptArea)) {
        return false;
    }
    raw = mondatBank.Byte(interruptArea, 0);
    return true;
}
