/*
 * Turns the logged MONDAT bytes into dated samples. The enable flags select one main table, a
 * constant description of that table tells which byte of a record holds which value, and one
 * shared loop unpacks the records accordingly. Interrupt events have a fixed record format and are
 * appended behind the main rows. The outband wrap count enters as an argument and leaves in the
 * returned series, so the results themselves are only read.
 */
#include "MonitorSamples.h"

#include <algorithm>

namespace {

constexpr uint32_t kMinutesPerWrap = 256;
constexpr int N = -1; // no byte

// Byte numbers of one row within its record.
struct RowSlot {
    int temp;
    int timeIndex;
    int x;
    int y;
};

// Only the first rowsPerRecord slots are meaningful. Slots left out of an initializer are filled
// with 0, not N, and would pass for valid byte numbers, so loops must stop at rowsPerRecord.
struct TableSlots {
    MonitorTable table;
    bool fromInterruptArea;
    bool outband;
    int rowsPerRecord;
    RowSlot slots[4];
};

// Example: table E splits a record into two rows, temperature and X from bytes 0 and 1, then from
// bytes 2 and 3. A table marked outband needs a timeIndex byte in each used slot, as that byte is
// read without a test for N.
constexpr TableSlots kTables[] = {
    {MonitorTable::A, false, false, 4, {{N, N, 0, N}, {N, N, 1, N}, {N, N, 2, N}, {N, N, 3, N}}},
    {MonitorTable::B, true, false, 2, {{N, N, 0, 1}, {N, N, 2, 3}}},
    {MonitorTable::C, true, false, 4, {{0, N, N, N}, {1, N, N, N}, {2, N, N, N}, {3, N, N, N}}},
    {MonitorTable::D, true, true, 2, {{0, 1, N, N}, {2, 3, N, N}}},
    {MonitorTable::E, true, false, 2, {{0, N, 1, N}, {2, N, 3, N}}},
    {MonitorTable::F, true, false, 1, {{0, N, 1, 2}}},
    {MonitorTable::GWithoutY, true, true, 1, {{0, 1, 2, N}}},
    {MonitorTable::GWithY, true, true, 1, {{0, 1, 2, 3}}},
    {MonitorTable::H, true, false, 4, {{0, N, N, N}, {1, N, N, N}, {2, N, N, N}, {3, N, N, N}}},
    {MonitorTable::I, true, true, 2, {{0, 1, N, N}, {2, 3, N, N}}},
};

// Interrupt record: X, Y, minute offset, interval index.
constexpr int kInterruptX = 0;
constexpr int kInterruptY = 1;
constexpr int kInterruptMinuteOffset = 2;
constexpr int kInterruptIntervalIndex = 3;

// Continuous rows are dated by their position. With start 1000, interval 5 and two rows per
// record, the second row of record 2 has rowIndex 5 and gets minute 1025. Outband rows depend on
// the wrap count built up by the rows before them, so records must be visited in order.
void AddMainRows(const MonitorResults& r, const TableSlots& layout, MonitorSeries& series) {
    const uint32_t start = r.startupDate + static_cast<uint32_t>(r.startupTime);
    const uint32_t interval = static_cast<uint32_t>(r.monInterval);
    const int firstElement = layout.fromInterruptArea ? r.interruptArea : 0;
    // The counter may exceed what the partition holds, so the smaller number decides.
    const int records = std::min(r.monCounter, r.monSize);
    int rowIndex = 0;
    for (int record = 0; record < records; ++record) {
        const int element = firstElement + record;
        // Element numbers only rise, so the first one out of reach ends the table.
        if (!MondatBank::HasElement(element) || element >= r.mondatBlocksToRead) {
            break; // the rest lies outside the MONDAT image or was never read from the tag
        }
        for (int slot = 0; slot < layout.rowsPerRecord; ++slot) {
            const RowSlot& bytes = layout.slots[slot];
            MonitorSample sample;
            sample.record = record;
            sample.sample = slot;
            if (layout.outband) {
                sample.kind = MonitorSample::Kind::Outband;
                const uint32_t timeIndex = static_cast<uint32_t>(r.mondatBank.Byte(element, bytes.timeIndex));
                if (timeIndex == 0) {
                    ++series.wrapCount;
                }
                sample.minutes =
                    start + static_cast<uint32_t>(series.wrapCount) * kMinutesPerWrap + timeIndex * interval;
            } else {
                sample.minutes = start + static_cast<uint32_t>(rowIndex) * interval;
            }
            // N must be ruled out before each access, since it is no valid byte number. Values of
            // absent columns stay 0 with their has flag false.
            if (bytes.temp != N) {
                sample.hasTemperature = true;
                sample.temperatureRaw = r.mondatBank.Byte(element, bytes.temp);
                sample.celsius = r.temperature.Celsius(sample.temperatureRaw);
            }
            if (bytes.x != N) {
                sample.hasX = true;
                sample.xRaw = r.mondatBank.Byte(element, bytes.x);
                sample.xPicofarad = r.x.Picofarad(sample.xRaw);
            }
            if (bytes.y != N) {
                sample.hasY = true;
                sample.yRaw = r.mondatBank.Byte(element, bytes.y);
                sample.yPicofarad = r.y.Picofarad(sample.yRaw);
            }
            series.samples.push_back(sample);
            ++rowIndex;
        }
    }
}

// Interrupt records are read from element 0 on, up to the counter, the blocks read or the end of
// the image, whichever comes first.
void AddInterruptRows(const MonitorResults& r, MonitorSeries& series) {
    for (int element = 0;
         element < r.interruptCounter && element < r.mondatBlocksToRead && MondatBank::HasElement(element);
         ++element) {
        const uint32_t intervalIndex =
            static_cast<uint32_t>(r.mondatBank.Byte(element, kInterruptIntervalIndex));
        const uint32_t minuteOffset =
            static_cast<uint32_t>(r.mondatBank.Byte(element, kInterruptMinuteOffset));
        MonitorSample sample;
        sample.kind = MonitorSample::Kind::Interrupt;
        sample.record = element;
        // Each event carries its own time: with start 1000, interval index 3, interval 10 and
        // offset 4 it is dated 1034.
        sample.minutes = r.startupDate + static_cast<uint32_t>(r.startupTime) +
                         intervalIndex * static_cast<uint32_t>(r.monInterval) + minuteOffset;
        sample.hasX = true;
        sample.xRaw = r.mondatBank.Byte(element, kInterruptX);
        sample.xPicofarad = r.x.Picofarad(sample.xRaw);
        // The Y byte is logged either way; it counts as a value only where the Y sensor is on.
        sample.hasY = r.ySensorEnable;
        sample.yRaw = r.mondatBank.Byte(element, kInterruptY);
        sample.yPicofarad = r.y.Picofarad(sample.yRaw);
        series.samples.push_back(sample);
    }
}

} // namespace

// With temperature on, interrupt mode selects a temperature-only table, because the sensor values
// then appear in the interrupt rows. Without temperature, interrupt mode or a disabled X sensor
// leaves no main table at all. Y on its own never selects a table.
MonitorTable SelectMonitorTable(const MonitorResults& r) {
    if (!r.tempEnable) {
        if (r.interruptMode || !r.xSensorEnable) {
            return MonitorTable::None;
        }
        return r.ySensorEnable ? MonitorTable::B : MonitorTable::A;
    }
    if (r.interruptMode) {
        return r.outbandMode ? MonitorTable::I : MonitorTable::H;
    }
    if (!r.xSensorEnable) {
        return r.outbandMode ? MonitorTable::D : MonitorTable::C;
    }
    if (r.outbandMode) {
        return r.ySensorEnable ? MonitorTable::GWithY : MonitorTable::GWithoutY;
    }
    return r.ySensorEnable ? MonitorTable::F : MonitorTable::E;
}

MonitorSeries ComputeMonitorSeries(const MonitorResults& results, int wrapCount) {
    MonitorSeries series;
    series.table = SelectMonitorTable(results);
    series.wrapCount = wrapCount;
    // The start date is tested first, so a tag with both values at 0 reports the missing date. The
    // result only labels the series; the rows are computed either way.
    series.times = results.startupDate == 0   ? SampleTimes::StartDateNotSet
                   : results.monInterval == 0 ? SampleTimes::IntervalNotSet
                                              : SampleTimes::Set;
    // None has no entry in kTables, so no main rows are added for it.
    for (const TableSlots& layout : kTables) {
        if (layout.table == series.table) {
            AddMainRows(results, layout, series);
        }
    }
    if (results.interruptMode) {
        AddInterruptRows(results, series);
    }
    return series;
}

// Returns string literals, which the caller may keep and must not free.
const char* SampleTimesNote(SampleTimes times) {
    switch (times) {
    case SampleTimes::StartDateNotSet:
        return "not set (start date 0)";
    case SampleTimes::IntervalNotSet:
        return "not set (interval 0)";
    case SampleTimes::Set:
        break;
    }
    return "";
}

// One nonzero raw value is enough. The test reads the MONREG image, not the decoded limits,
// because a raw 0 can convert to an ordinary-looking temperature.
bool TemperatureLimitsSet(const MonitorResults& results) {
    return results.monregBank.TempLimitHighRaw() != 0 || results.monregBank.TempLimitLowRaw() != 0;
}

// Regular shares the final return, which also answers for a value outside the enumeration.
const char* MonitorSample::KindName(Kind kind) {
    switch (kind) {
    case Kind::Outband:
        return "outband";
    case Kind::Interrupt:
        return "interrupt";
    case Kind::Regular:
        break;
    }
    return "regular";
}
