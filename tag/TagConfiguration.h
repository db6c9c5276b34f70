#pragma once

#include "MeasurementPageView.h"
#include "MonitorResults.h"

#include <optional>
#include <utility>

class CReader;

// "Configure Tag": prepares the tag for batteryless measurement by writing its monitor registers. A tag
// still logging is hard-stopped first. The temperature limits are the ones block 18 holds as read, unless
// the user set limits in a setup (UseLimitsFromSetup), which then win.
class TagConfiguration {
public:
    static constexpr int kStopLoggingWaitMs = 500;

    TagConfiguration(CReader& reader, MonitorResults& results, MeasurementPageView& view);

    // Raw limits the user set in a setup of this session, written instead of block 18's.
    void UseLimitsFromSetup(int highRaw, int lowRaw) { m_setupLimits = {highRaw, lowRaw}; }

    // True when the tag was configured. The raw limits written are in the two fields below.
    bool Run();

    int tempLimitHighSetting = 0;
    int tempLimitLowSetting = 0;

private:
    bool Write(int block, uint32_t value, const char* errorText);

    CReader& m_reader;
    MonitorResults& m_results;
    MeasurementPageView& m_view;
    std::optional<std::pair<int, int>> m_setupLimits;
};
