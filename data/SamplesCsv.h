#pragma once

#include "DataStatus.h"
#include "MonitorSamples.h"
#include "MonitorSummary.h"

#include <string>

namespace SamplesCsv {

// Header, then one row per sample of the series, in the report's order:
// record,sample,kind,time,temperature_c,temperature_raw,x_pf,x_raw,y_pf,y_raw
// kind is regular, outband or interrupt; values the mode does not log stay empty. Where the tag's sample
// times are not set the time cells stay empty too, and TimeNote says why.
std::string Text(const MonitorSeries& series);

// Why the time column is empty, as its writer tells the user: "" when the sample times are set.
std::string TimeNote(const MonitorSeries& series);

// The summary as a two-column table: quantity,value.
std::string SummaryText(const MonitorSummary& summary);

DataStatus Export(const MonitorSeries& series, const std::string& path, bool overwrite);
DataStatus ExportSummary(const MonitorSummary& summary, const std::string& path, bool overwrite);

} // namespace SamplesCsv
