/*
 * Builds the samples of a readout, or its summary, as one CSV string in memory, which the two
 * export functions hand to OutputFile::WriteWhole together with the caller's overwrite choice.
 * Both tables are written through a CsvRecord that appends to the string being returned. Nothing
 * but the order of the calls ties a cell to its heading, so a new column must be added at the same
 * place in the header and in each row.
 */
#include "SamplesCsv.h"

#include "Csv.h"
#include "IsoTime.h"
#include "OutputFile.h"

namespace SamplesCsv {

namespace {
// As many decimals as the report prints.
constexpr int kCelsiusDecimals = 2;
constexpr int kPicofaradDecimals = 3;
} // namespace

std::string Text(const MonitorSeries& series, bool byteOrderMark) {
    std::string out;
    // Only an estimate to avoid regrowing the string; a longer row still fits, because the string
    // grows as needed.
    out.reserve(128 + series.samples.size() * 104);
    if (byteOrderMark) {
        out += kUtf8ByteOrderMark;
    }
    CsvRecord row(out);
    for (const char* name : {"record", "sample", "kind", "time", "temperature_c", "temperature_raw", "x_pf",
                             "x_raw", "y_pf", "y_raw", "local_time"}) {
        row.Text(name);
    }
    row.End();
    // Rows keep the order of the series; nothing is sorted here.
    for (const MonitorSample& s : series.samples) {
        row.Integer(int64_t{s.record}).Integer(int64_t{s.sample}).Text(MonitorSample::KindName(s.kind));
        // Made once per row and used for both time and local_time, so the two cells cannot
        // disagree about the moment or about being empty.
        const std::string time = series.TimesSet() ? IsoTime::Local(s.Seconds()) : std::string();
        row.Text(time);
        if (s.hasTemperature) {
            row.Fixed(s.celsius, kCelsiusDecimals).Integer(int64_t{s.temperatureRaw});
        } else {
            // A missing quantity still takes its two cells, value and raw; without them the later
            // columns would slide under the wrong headings.
            row.Empty().Empty();
        }
        if (s.hasX) {
            row.Fixed(s.xPicofarad, kPicofaradDecimals).Integer(int64_t{s.xRaw});
        } else {
            row.Empty().Empty();
        }
        if (s.hasY) {
            row.Fixed(s.yPicofarad, kPicofaradDecimals).Integer(int64_t{s.yRaw});
        } else {
            row.Empty().Empty();
        }
        row.Text(IsoTime::WallClock(time)).End();
    }
    return out;
}

std::string TimeNote(const MonitorSeries& series) {
    if (series.TimesSet()) {
        return {};
    }
    return std::string("the tag's sample times are ") + SampleTimesNote(series.times) +
           ": the time column is empty, the rows are in the tag's order";
}

std::string SummaryText(const MonitorSummary& summary, bool byteOrderMark) {
    std::string out;
    if (byteOrderMark) {
        out += kUtf8ByteOrderMark;
    }
    CsvRecord row(out);
    row.Text("quantity").Text("value").Text("minutes").End();
    for (const auto& [quantity, value] : SummaryLines(summary)) {
        row.Text(quantity).Text(value);
        // Lines without a number of minutes get an empty third cell, so each row has three like
        // the header.
        if (const std::optional<int64_t> minutes = SummaryLineMinutes(summary, quantity)) {
            row.Integer(*minutes);
        } else {
            row.Empty();
        }
        row.End();
    }
    return out;
}

DataStatus Export(const MonitorSeries& series, const std::string& path, bool overwrite, bool byteOrderMark) {
    return OutputFile::WriteWhole(path, Text(series, byteOrderMark), overwrite);
}

DataStatus ExportSummary(const MonitorSummary& summary, const std::string& path, bool overwrite,
                         bool byteOrderMark) {
    return OutputFile::WriteWhole(path, SummaryText(summary, byteOrderMark), overwrite);
}

} // namespace SamplesCsv
