#include "MeasurementRecord.h"

#include "MeasurementPageView.h"

MeasurementRecord MeasurementRecord::Of(const MeasurementResult& result, const std::string& reader) {
    MeasurementRecord record;
    record.unixTime = static_cast<int64_t>(result.time);
    record.tagUid = result.uid;
    record.loadTimeMs = result.loadTimeMs;
    record.reader = reader;
    if (result.completed && result.measured) {
        record.celsius = result.celsius;
        record.rawSample = result.rawSample;
    } else if (result.completed) {
        record.failure = "Bat Error"; // as the page shows it
    } else {
        record.failure = result.failure.empty() ? "Measurement failed" : result.failure;
    }
    return record;
}
