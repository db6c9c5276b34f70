#pragma once

#include "MeasurementPageView.h"
#include "MonitorResults.h"

class CReader;

// "Configure Tag": prepares the tag for batteryless measurement by writing its monitor registers. A tag
// still logging is hard-stopped first; the temperature limits already on the tag are kept.
class TagConfiguration {
public:
    static constexpr int kStopLoggingWaitMs = 500;

    TagConfiguration(CReader& reader, MonitorResults& results, MeasurementPageView& view);

    // True when the tag was configured. The raw limits written back are in the two fields below.
    bool Run();

    int tempLimitHighSetting = 0;
    int tempLimitLowSetting = 0;

private:
    bool Write(int block, uint32_t value, const char* errorText);

    CReader& m_reader;
    MonitorResults& m_results;
    MeasurementPageView& m_view;
};
