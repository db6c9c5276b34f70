#pragma once

#include "DataStatus.h"
#include "MeasurementRecord.h"

#include <cstdint>
#include <string>
#include <vector>

class MeasurementStore;

namespace HistoryCsv {

// Header, then one row per record:
// record,session,time,tag_uid,temperature_c,failure,raw_sample,load_time_ms,reader
std::string Text(const std::vector<MeasurementRecord>& records);

// The records of one session (or MeasurementStore::kAllSessions) into a new file; an existing file is
// replaced only with overwrite.
DataStatus Export(const MeasurementStore& store, int64_t session, const std::string& path, bool overwrite);

} // namespace HistoryCsv
