// The records tempmon-cli writes by hand are, byte for byte, what the JSON library writes of the same
// fields: scripts that compared or hashed earlier output keep working.
#include "SampleRecords.h"
#include "JsonLine.h"

#include "IsoTime.h"
#include "UtcZone.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

using nlohmann::json;

namespace {

// Indent -1 keeps the object on one line, and false for ASCII-only leaves UTF-8 text unescaped.
// The replace handler writes U+FFFD for bytes that are not UTF-8, where the default handler would
// throw.
std::string LibraryLine(const json& object) {
    return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

TEST(JsonLineTest, StringsAndNumbersAreWrittenAsTheJsonLibraryWritesThem) {
    // The explicit length of the control text carries it past its NUL, where a plain literal would
    // end. The degree sign is split from the C because C is a hex digit and would be read into the
    // \xB0 escape.
    const std::string texts[] = {
        "",
        "E03E48201A2B3C4D",
        "quote \" and backslash \\",
        std::string("control \x01\x1f\t\r\n bytes and a NUL \0 inside", 35),
        "\x7f delete",
        "UTF-8 \xC2\xB0"
        "C",
        "not UTF-8 \xB0 \xFF\xFE end",
        "cut UTF-8 \xE2\x82",
    };
    for (const std::string& text : texts) {
        std::string out;
        JsonLine(out).String("text", text).End();
        EXPECT_EQ(out, LibraryLine({{"text", text}}))
            << json(text).dump(-1, ' ', true, json::error_handler_t::replace);
    }
    // The library writes NaN and both infinities as null, keeps the sign of -0.0 and writes 22.0
    // with its decimal. 0.1 + 0.2 needs all 17 digits, 0.30000000000000004, to read back as the
    // same double.
    const double numbers[] = {0.0,
                              -0.0,
                              22.0,
                              -12.5,
                              1.1520000000000001,
                              0.1 + 0.2,
                              1e-7,
                              123456789012345678.0,
                              1e21,
                              5e-324,
                              std::numeric_limits<double>::max(),
                              std::nan(""),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (const double number : numbers) {
        std::string out;
        JsonLine(out).Number("n", number).End();
        EXPECT_EQ(out, LibraryLine({{"n", number}})) << number;
    }
    // The smallest int64_t has no positive counterpart, so a writer that negates first and then
    // prints digits would fail on it.
    const int64_t integers[] = {0, -1, 224, std::numeric_limits<int64_t>::min(),
                                std::numeric_limits<int64_t>::max()};
    for (const int64_t integer : integers) {
        std::string out;
        // The library's object sorts its keys by name, so the hand-written calls must come in that
        // order too: i before j.
        JsonLine(out).Integer("i", integer).Null("j").End();
        EXPECT_EQ(out, LibraryLine({{"i", integer}, {"j", nullptr}})) << integer;
    }
}

// The sample's fields as the library object the records were first made of.
json LibrarySample(const MonitorSeries& series, const MonitorSample& sample, const std::string& uid,
                   const std::string& time) {
    // Every reading starts as null, so its key is in the line even when the sample has no such
    // value. The order of this list does not matter, because the object sorts its keys.
    json fields = {{"event", "sample"},
                   {"time", time},
                   {"uid", uid},
                   {"record", sample.record},
                   {"sample", sample.sample},
                   {"kind", MonitorSample::KindName(sample.kind)},
                   {"sample_time", IsoTime::Local(sample.Seconds())},
                   {"temperature_c", nullptr},
                   {"temperature_raw", nullptr},
                   {"x_pf", nullptr},
                   {"x_raw", nullptr},
                   {"y_pf", nullptr},
                   {"y_raw", nullptr}};
    // Without set times the time becomes null and one more key, the note, explains why. With set
    // times that key is absent, not null.
    if (!series.TimesSet()) {
        fields["sample_time"] = nullptr;
        fields["sample_time_note"] = SampleTimesNote(series.times);
    }
    // The flag decides, not the value: a raw reading of 0 is still written as 0. Each flag covers
    // the converted value and its raw value together.
    if (sample.hasTemperature) {
        fields["temperature_c"] = sample.celsius;
        fields["temperature_raw"] = sample.temperatureRaw;
    }
    if (sample.hasX) {
        fields["x_pf"] = sample.xPicofarad;
        fields["x_raw"] = sample.xRaw;
    }
    if (sample.hasY) {
        fields["y_pf"] = sample.yPicofarad;
        fields["y_raw"] = sample.yRaw;
    }
    return fields;
}

// Sets only what identifies a sample and its minute. The test adds each reading itself, as a flag
// with its two values.
MonitorSample Sample(MonitorSample::Kind kind, int record, int sample, uint32_t minutes) {
    MonitorSample s;
    s.kind = kind;
    s.record = record;
    s.sample = sample;
    s.minutes = minutes;
    return s;
}

TEST(SampleRecordsTest, EachSampleIsTheJsonLibrarysLineOfItsFieldsWithTimesSetOrNot) {
    // The sample times carry the zone's offset, so the zone is fixed to make the lines the same on
    // every machine.
    PinTimeZoneToUtc();
    MonitorSample warm = Sample(MonitorSample::Kind::Regular, 0, 0, 29540160);
    warm.hasTemperature = true;
    warm.celsius = 22.0;
    warm.temperatureRaw = 124;
    MonitorSample both = Sample(MonitorSample::Kind::Outband, 3, 1, 29540175);
    both.hasTemperature = both.hasX = both.hasY = true;
    both.celsius = -40.5;
    both.temperatureRaw = 0;
    both.xPicofarad = 0.28800000000000003;
    both.xRaw = 34;
    both.yPicofarad = 1.1520000000000001;
    both.yRaw = 48;
    // The largest 32-bit minute count: times 60 it no longer fits 32 bits, so a conversion to
    // seconds has to be done in a wider type.
    MonitorSample event = Sample(MonitorSample::Kind::Interrupt, 12, 0, 4294967295u);
    event.hasX = true;
    event.xPicofarad = 0.1 + 0.2;
    event.xRaw = 4095;

    MonitorSeries series;
    series.samples = {warm, both, event};
    // A quote, a backslash and a lone byte that is not UTF-8 send the uid through escaping and
    // replacement inside a full record.
    const std::string uid = "E0\"3E\\48\xB0";
    const std::string time = "2026-12-18T09:26:30+00:00";
    for (const SampleTimes times :
         {SampleTimes::Set, SampleTimes::StartDateNotSet, SampleTimes::IntervalNotSet}) {
        series.times = times;
        std::istringstream lines(SampleRecords(series, uid, time));
        for (const MonitorSample& sample : series.samples) {
            std::string line;
            // getline drops the newline, so it is put back before comparing; the records must come
            // in the order of the samples.
            ASSERT_TRUE(std::getline(lines, line));
            EXPECT_EQ(line + "\n", LibraryLine(LibrarySample(series, sample, uid, time)));
        }
        EXPECT_TRUE(lines.peek() == std::char_traits<char>::eof());

        // In pieces of whole lines, the same text; no piece after a refusal.
        std::vector<std::string> pieces;
        // With times set the first record takes about 250 bytes, so the 300 is passed only within
        // the second, and the piece ends after it. The size is a mark to reach, not a ceiling: as
        // a ceiling it would give three pieces of one line.
        SampleRecordChunks(series, uid, time, 300, [&pieces](const std::string& piece) {
            pieces.push_back(piece);
            return true;
        });
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(pieces[0] + pieces[1], SampleRecords(series, uid, time));
        EXPECT_EQ(std::count(pieces[0].begin(), pieces[0].end(), '\n'), 2);
        int taken = 0;
        // At size 1 each record is a piece of its own. The callback takes the first and refuses
        // the second, so the count stays at 2 although a third record is left.
        SampleRecordChunks(series, uid, time, 1, [&taken](const std::string&) { return ++taken < 2; });
        EXPECT_EQ(taken, 2);
    }
}

} // namespace
