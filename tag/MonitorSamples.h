#pragma once

#include "MonitorResults.h"
#include "TagDate.h"

#include <cstdint>
#include <vector>

// The measurement tables of the monitor results as data: every sample the tag logged, with its date and
// values. The report prints exactly these rows; plots, exports and the summary use the same ones.

// The main table the monitor mode selects (the report's column sets).
enum class MonitorTable { None, A, B, C, D, E, F, GWithoutY, GWithY, H, I };

struct MonitorSample {
    enum class Kind {
        Regular,   // a continuous-mode row, dated by its position
        Outband,   // logged outside the band, dated by its time index byte
        Interrupt, // an interrupt event of the X/Y sensors
    };
    Kind kind = Kind::Regular;
    int record = 0;       // index of the record (MONDAT element) within its table
    int sample = 0;       // index of the row within its record
    uint32_t minutes = 0; // tag date: minutes since 1970
    bool hasTemperature = false;
    bool hasX = false;
    bool hasY = false;
    int temperatureRaw = 0;
    int xRaw = 0;
    int yRaw = 0;
    double celsius = 0.0;
    double xPicofarad = 0.0;
    double yPicofarad = 0.0;

    // Seconds since 1970 as the report dates the row.
    int32_t Seconds() const { return TagDate::MinutesToSeconds(minutes); }
    // The kind as the exports name it: "regular", "outband" or "interrupt".
    static const char* KindName(Kind kind);
};

// Whether the rows' dates mean anything. A tag whose start date was never written (0) or whose logging
// interval is 0 dates its rows at or near 1970-01-01 00:00: the report prints them as the tag holds them,
// everything else shows the rows by their number instead.
enum class SampleTimes { Set, StartDateNotSet, IntervalNotSet };

struct MonitorSeries {
    MonitorTable table = MonitorTable::None;
    std::vector<MonitorSample> samples; // the main table's rows, then the interrupt table's
    int wrapCount = 0;                  // the outband wrap count after the last row
    SampleTimes times = SampleTimes::Set;

    bool TimesSet() const { return times == SampleTimes::Set; }
};

// Why the sample times are not set, for the plot, the summary and the exports ("" when they are set).
const char* SampleTimesNote(SampleTimes times);

// The temperature limits as set on the tag: both at the raw value 0 means never set (they would read as
// the lowest temperature of the scale, e.g. -40 degrees).
bool TemperatureLimitsSet(const MonitorResults& results);

MonitorTable SelectMonitorTable(const MonitorResults& results);

// The rows of the main table and, in interrupt mode, of the interrupt table. The outband wrap count
// starts at wrapCount (results.wrapCount for a report of its own).
MonitorSeries ComputeMonitorSeries(const MonitorResults& results, int wrapCount);
inline MonitorSeries ComputeMonitorSeries(const MonitorResults& results) {
    return ComputeMonitorSeries(results, results.wrapCount);
}
