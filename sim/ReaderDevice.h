#pragma once

#include "CommandLog.h"
#include "FaultPlan.h"
#include "ReaderModel.h"
#include "SensorTag.h"
#include "TemperatureSource.h"

#include <string>

// What goes back on the line for one received frame.
struct DeviceReply {
    std::string bytes; // empty: no answer
    int delayMs = 0;
    bool hangUp = false;
};

// The simulated reader with its tag, faults and command log, free of any descriptor handling.
class ReaderDevice {
public:
    ReaderDevice(const std::string& family, const TagMemory& memory, TemperatureSource temperature,
                 int minLoadMs);

    DeviceReply onFrame(const std::string& command, bool checksumOk, int64_t nowMs);

    SensorTag& tag() { return tag_; }
    FaultPlan& faults() { return faults_; }
    CommandLog& log() { return log_; }
    TemperatureSource& temperature() { return temperature_; }
    void setTemperature(const TemperatureSource& source) { temperature_ = source; }

private:
    TemperatureSource temperature_;
    SensorTag tag_;
    ReaderModel model_;
    FaultPlan faults_;
    CommandLog log_;
};
