#pragma once

#include "MonitorSamples.h"

#include <string>

// The samples of a readout as JSON Lines, one "sample" record a line in the series' order: the columns of
// the samples CSV by name (what the monitor mode does not log is null, and so is sample_time where the
// tag's sample times are not set, with sample_time_note saying why), the tag's uid, and the time the
// records were written (ISO 8601).
std::string SampleRecords(const MonitorSeries& series, const std::string& uid, const std::string& time);
