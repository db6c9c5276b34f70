#include "MeasurementRecord.h"

#include "MeasurementPageView.h"
#include "ShownText.h"

MeasurementRecord MeasurementRecord::Of(const MeasurementResult& result, const std::string& reader,
                                        const std::string& port) {
    MeasurementRecord record;
    record.unixTime = static_cast<int64_t>(result.time);
    // The tag layer's texts are Windows-1252 and may carry what a reader sent; stored texts are UTF-8 with
    // control bytes as names.
    record.tagUid = ReaderTextAsUtf8(result.uid);
    record.loadTimeMs = result.loadTimeMs;
    record.reader = NameControlBytes(reader);
    record.port = NameControlBytes(port);
    if (result.completed && result.measured) {
        record.celsius = result.celsius;
        record.rawSample = result.rawSample;
    } else if (result.completed) {
        record.failure = "Bat Error"; // as the page shows it
    } else {
        record.failure = result.failure.empty() ? "Measurement failed" : ReaderTextAsUtf8(result.failure);
    }
    return record;
}
