#pragma once

#include "DataStatus.h"
#include "MonitorSamples.h"
#include "MonitorSummary.h"

#include <string>

namespace SamplesCsv {

// Header, then one row per sample of the series, in the report's order:
// record,sample,kind,time,temperature_c,temperature_raw,x_pf,x_raw,y_pf,y_raw,local_time
// kind is regular, outband or interrupt; values the mode does not log stay empty. Where the tag's sample
// times are not set the time cells stay empty too, and TimeNote says why. local_time is the time as the
// clock read, without the zone, for spreadsheets; it came later and stands at the end. With
// `byteOrderMark` the text begins with a UTF-8 byte-order mark.
std::string Text(const MonitorSeries& series, bool byteOrderMark = false);

// Why the time column is empty, as its writer tells the user: "" when the sample times are set.
std::string TimeNote(const MonitorSeries& series);

// The summary as a table quantity,value,minutes: minutes holds the number a duration's text stands for
// (SummaryLineMinutes), empty on every other line.
std::string SummaryText(const MonitorSummary& summary, bool byteOrderMark = false);

DataStatus Export(const MonitorSeries& series, const std::string& path, bool overwrite,
                  bool byteOrderMark = false);
DataStatus ExportSummary(const MonitorSummary& summary, const std::string& path, bool overwrite,
                         bool byteOrderMark = false);

} // namespace SamplesCsv
