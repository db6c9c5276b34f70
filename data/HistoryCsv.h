#pragma once

#include "DataStatus.h"
#include "MeasurementRecord.h"
#include "MeasurementStore.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace HistoryCsv {

// Header, then one row per record:
// record,session,time,tag_uid,temperature_c,failure,raw_sample,load_time_ms,reader,port,local_time
// (port and local_time, the time as its clock read without the zone, came later and stand at the end so
// that readers of the earlier columns keep working). With `byteOrderMark` the text begins with one.
std::string Text(const std::vector<MeasurementRecord>& records, bool byteOrderMark = false);

// Takes the text in chunks of about kChunkBytes, with the number of rows written so far; false stops the
// export (a failed write, or Cancel).
using Sink = std::function<bool(std::string_view chunk, int64_t rows)>;
constexpr size_t kChunkBytes = 64 * 1024;

// Streams the header and the rows of the range into the sink as they are read, so that memory stays the
// same whatever the history's size. `stopped` tells whether the sink stopped the export.
DataStatus Write(const MeasurementStore& store, const RecordRange& range, const Sink& sink, bool& stopped,
                 bool byteOrderMark = false);

// The records of one session (or MeasurementStore::kAllSessions) into a new file; an existing file is
// replaced only with overwrite. `keepGoing`, when given, is asked after every chunk with the number of
// rows written so far; false abandons the export and leaves no file behind.
DataStatus Export(const MeasurementStore& store, int64_t session, const std::string& path, bool overwrite,
                  const std::function<bool(int64_t rows)>& keepGoing = {}, bool byteOrderMark = false);

// The rows of the range to an open stream (standard output), flushed chunk by chunk; `keepGoing`, when
// given, is asked after every chunk.
DataStatus ExportTo(const MeasurementStore& store, const RecordRange& range, std::FILE* out,
                    const std::function<bool()>& keepGoing = {}, bool byteOrderMark = false);

} // namespace HistoryCsv
