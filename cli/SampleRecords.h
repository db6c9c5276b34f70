#pragma once

#include "MonitorSamples.h"

#include <cstddef>
#include <functional>
#include <string>

// The samples of a readout as JSON Lines, one "sample" record a line in the series' order: the columns of
// the samples CSV by name (what the monitor mode does not log is null, and so is sample_time where the
// tag's sample times are not set, with sample_time_note saying why), the tag's uid, and the time the
// records were written (ISO 8601).
std::string SampleRecords(const MonitorSeries& series, const std::string& uid, const std::string& time);

// The same records handed over in pieces of whole lines of about chunkBytes each, made in one buffer that
// is used again: a full tag's records fill a quarter of a megabyte, and fresh memory costs a page fault
// for every 4 KB. Stops when take returns false.
void SampleRecordChunks(const MonitorSeries& series, const std::string& uid, const std::string& time,
                        size_t chunkBytes, const std::function<bool(const std::string& lines)>& take);
