#include "SampleRecords.h"

#include "IsoTime.h"

#include <nlohmann/json.hpp>

std::string SampleRecords(const MonitorSeries& series, const std::string& uid, const std::string& time) {
    std::string out;
    for (const MonitorSample& sample : series.samples) {
        nlohmann::json fields = {{"event", "sample"},
                                 {"time", time},
                                 {"record", sample.record},
                                 {"sample", sample.sample},
                                 {"kind", MonitorSample::KindName(sample.kind)},
                                 {"sample_time", IsoTime::Local(sample.Seconds())},
                                 {"temperature_c", nullptr},
                                 {"temperature_raw", nullptr},
                                 {"x_pf", nullptr},
                                 {"x_raw", nullptr},
                                 {"y_pf", nullptr},
                                 {"y_raw", nullptr},
                                 {"uid", uid}};
        if (!series.TimesSet()) {
            fields["sample_time"] = nullptr;
            fields["sample_time_note"] = SampleTimesNote(series.times);
        }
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
        out += fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += '\n';
    }
    return out;
}
