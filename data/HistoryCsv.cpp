#include "HistoryCsv.h"

#include "Csv.h"
#include "MeasurementStore.h"
#include "OutputFile.h"

namespace HistoryCsv {

namespace {
// Temperatures are slope (hundredths) times an integer minus an integer offset: two decimals are exact.
constexpr int kCelsiusDecimals = 2;
} // namespace

std::string Text(const std::vector<MeasurementRecord>& records) {
    std::string out;
    out.reserve(64 + records.size() * 96);
    CsvRecord row(out);
    for (const char* name : {"record", "session", "time", "tag_uid", "temperature_c", "failure", "raw_sample",
                             "load_time_ms", "reader"}) {
        row.Text(name);
    }
    row.End();
    for (const MeasurementRecord& record : records) {
        row.Integer(record.id)
            .Integer(record.session)
            .Text(record.time)
            .Text(record.tagUid)
            .Fixed(record.celsius, kCelsiusDecimals)
            .Text(record.failure)
            .Integer(record.rawSample)
            .Integer(static_cast<int64_t>(record.loadTimeMs))
            .Text(record.reader)
            .End();
    }
    return out;
}

DataStatus Export(const MeasurementStore& store, int64_t session, const std::string& path, bool overwrite) {
    OutputFile file;
    DataStatus status = file.Open(path, overwrite);
    if (!status) {
        return status;
    }
    std::vector<MeasurementRecord> records;
    status = store.Records(records, session);
    if (!status) {
        return status;
    }
    file.Write(Text(records));
    return file.Commit();
}

} // namespace HistoryCsv
