/*
 * Turns a measurement record into the forms in which it leaves the run. MeasurementFields builds
 * the shared field object; PrintMeasurement hands it to Output beside a text line, and
 * PublishedMeasurement adds the event name and the record's own time for publishing. Records whose
 * storing was delayed take the same path through PublishLate, so their messages have the same
 * shape. TellSummary closes a series from its tally.
 */
#include "MeasurementLines.h"

#include <cmath>
#include <cstdio>

nlohmann::json MeasurementFields(const std::string& port, const MeasurementRecord& record, int index) {
    // Each key is present from the start, null where there is no value, so readers of the lines
    // meet the same set for a success and a failure. An id of 0 means the record is not stored and
    // gives a null record_id.
    nlohmann::json fields = {{"port", port},
                             {"index", index},
                             {"uid", record.tagUid},
                             {"load_time_ms", record.loadTimeMs},
                             {"temperature_c", nullptr},
                             {"raw_sample", nullptr},
                             {"failure", nullptr},
                             {"record_id", record.id == 0 ? nlohmann::json() : nlohmann::json(record.id)}};
    // Either the temperature pair or the failure is filled in, never both. A record with celsius
    // must carry rawSample too, since it is read without a check.
    if (record.celsius) {
        fields["temperature_c"] = *record.celsius;
        fields["raw_sample"] = *record.rawSample;
    } else {
        fields["failure"] = record.failure;
    }
    return fields;
}

void PrintMeasurement(Output& output, const MeasurementRecord& record, const nlohmann::json& fields,
                      const std::string& port) {
    const std::string time = port.empty() ? record.time : record.time + "  " + port;
    char text[256];
    if (record.celsius) {
        // The width of 6 keeps the column aligned: 5.25 is padded with two spaces, while -12.50
        // fills it exactly.
        std::snprintf(text, sizeof text, "%s  %6.2f \u00b0C  %s", time.c_str(), *record.celsius,
                      record.tagUid.c_str());
    } else {
        std::snprintf(text, sizeof text, "%s  %s  %s", time.c_str(), record.failure.c_str(),
                      record.tagUid.c_str());
    }
    output.Record("measurement", fields, text);
}

nlohmann::json PublishedMeasurement(const MeasurementRecord& record, const nlohmann::json& fields) {
    nlohmann::json message = {{"event", "measurement"}, {"time", record.time}};
    // update() overwrites keys of the same name, so fields must not bring an event or time of its
    // own.
    message.update(fields);
    return message;
}

void PublishLate(RunPublishing& publishing, const std::string& port, const StoreBacklog::Outcome& outcome) {
    for (const StoreBacklog::Late& late : outcome.late) {
        // The key is the index the series passed when it stored the record, so a late message
        // keeps its original number.
        const int index = static_cast<int>(late.key);
        publishing.Measurement(
            late.record, PublishedMeasurement(late.record, MeasurementFields(port, late.record, index)));
    }
}

void TellSummary(Session& session, const MeasurementCycle::Tally& tally, bool several) {
    // Rounds for the JSON numbers, as %.2f does for the text: 23.456 becomes 2346 hundredths, then
    // 23.46.
    auto hundredths = [](double value) { return std::round(value * 100.0) / 100.0; };
    nlohmann::json fields = {{"measurements", tally.measurements},
                             {"failed", tally.failed},
                             {"min_c", nullptr},
                             {"max_c", nullptr},
                             {"mean_c", nullptr}};
    if (several) {
        fields["port"] = session.port();
    }
    std::string text = std::string(several ? "series on " + session.port() + ": " : "series: ") +
                       std::to_string(tally.measurements) +
                       (tally.measurements == 1 ? " measurement, " : " measurements, ") +
                       std::to_string(tally.failed) + " failed";
    // When no measurement gave a temperature, the three values stay null and the text ends after
    // the failed count.
    if (tally.measured > 0) {
        fields["min_c"] = hundredths(tally.min);
        fields["max_c"] = hundredths(tally.max);
        fields["mean_c"] = hundredths(tally.Mean());
        char range[128];
        std::snprintf(range, sizeof range, "; min %.2f \u00b0C, max %.2f \u00b0C, mean %.2f \u00b0C",
                      tally.min, tally.max, tally.Mean());
        text += range;
    }
    session.Tell("summary", fields, text);
}
