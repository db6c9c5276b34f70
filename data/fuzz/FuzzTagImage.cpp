// Any file offered as a tag image: the parser either refuses it or reads an image that survives its own
// text, and whatever the image holds goes through the decoding, the report, the series, the summary and
// the samples CSV; the image of what was read gives the same report again.
#include "MonitorReport.h"
#include "MonitorSummary.h"
#include "SamplesCsv.h"
#include "TagImage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TagImage image;
    if (!image.Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz")) {
        return 0;
    }
    TagImage again;
    if (!again.Parse(image.Text(), "text") || !(again == image)) {
        std::abort();
    }
    MonitorResults results;
    image.LoadInto(results);
    const MonitorSeries series = ComputeMonitorSeries(results);
    SamplesCsv::Text(series);
    SamplesCsv::SummaryText(SummarizeMonitor(results, series));
    const std::string report = WriteMonitorReport(results, 0);

    MonitorResults replayed;
    TagImage::FromResults(results).LoadInto(replayed);
    if (WriteMonitorReport(replayed, 0) != report) {
        std::abort();
    }
    return 0;
}
