/*
 * Turns a monitor series into JSON Lines text, one record a sample. Both public functions build
 * the text with AppendRecord and work out the note on unset sample times once for the whole
 * series. One returns all the text; the other hands it to a callback piece by piece.
 */
#include "SampleRecords.h"

#include "IsoTime.h"
#include "JsonLine.h"

namespace {
// About the length of one record, so that the text grows once.
constexpr size_t kRecordBytes = 272;

void AppendRecord(std::string& out, const MonitorSample& sample, const char* timesNote,
                  const std::string& uid, const std::string& time) {
    // The fields in the order the JSON library sorts them, as every other record is written.
    JsonLine line(out);
    // The order of the calls is the order in the line, so a new field has to go in at its
    // alphabetical place.
    line.String("event", "sample")
        .String("kind", MonitorSample::KindName(sample.kind))
        .Integer("record", sample.record)
        .Integer("sample", sample.sample);
    if (timesNote == nullptr) {
        line.String("sample_time", IsoTime::LocalChars(sample.Seconds()).View());
    } else {
        line.Null("sample_time").String("sample_time_note", timesNote);
    }
    if (sample.hasTemperature) {
        line.Number("temperature_c", sample.celsius).Integer("temperature_raw", sample.temperatureRaw);
    } else {
        line.Null("temperature_c").Null("temperature_raw");
    }
    line.String("time", time).String("uid", uid);
    if (sample.hasX) {
        line.Number("x_pf", sample.xPicofarad).Integer("x_raw", sample.xRaw);
    } else {
        line.Null("x_pf").Null("x_raw");
    }
    if (sample.hasY) {
        line.Number("y_pf", sample.yPicofarad).Integer("y_raw", sample.yRaw);
    } else {
        line.Null("y_pf").Null("y_raw");
    }
    line.End();
}

} // namespace

std::string SampleRecords(const MonitorSeries& series, const std::string& uid, const std::string& time) {
    std::string out;
    out.reserve(series.samples.size() * kRecordBytes);
    const char* const timesNote = series.TimesSet() ? nullptr : SampleTimesNote(series.times);
    for (const MonitorSample& sample : series.samples) {
        AppendRecord(out, sample, timesNote, uid, time);
    }
    return out;
}

void SampleRecordChunks(const MonitorSeries& series, const std::string& uid, const std::string& time,
                        size_t chunkBytes, const std::function<bool(const std::string& lines)>& take) {
    std::string out;
    // A piece goes out as soon as it reaches chunkBytes, so it overshoots by less than one record:
    // with chunkBytes 1000 and records of 270 bytes, four records (1080 bytes) go out, within the
    // 1272 reserved.
    out.reserve(chunkBytes + kRecordBytes);
    const char* const timesNote = series.TimesSet() ? nullptr : SampleTimesNote(series.times);
    for (const MonitorSample& sample : series.samples) {
        AppendRecord(out, sample, timesNote, uid, time);
        if (out.size() >= chunkBytes) {
            if (!take(out)) {
                return;
            }
            // The next piece overwrites this one, so take has to copy what it wants to keep.
            out.clear();
        }
    }
    // The rest, shorter than chunkBytes; for a series without samples take is not called at all.
    if (!out.empty()) {
        take(out);
    }
}
