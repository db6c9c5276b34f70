#pragma once

#include "CapacitanceChannel.h"
#include "MondatBank.h"
#include "MonregBank.h"
#include "TemperatureScale.h"
#include "UidBank.h"
#include "UserBank.h"

#include <cstdint>
#include <string>

// The decoded state of the tag after a readout, a configuration or a measurement: the four bank images and
// every field the report prints. Whichever operation ran last leaves its values here.
struct MonitorResults {
    UidBank uidBank;
    MonregBank monregBank;
    UserBank userBank;
    MondatBank mondatBank;

    std::string uidText;
    int tagType = 0;
    int tempSlopeRaw = 0;
    int tempOffsetRaw = 0;
    TemperatureScale temperature; // tempSlope, tempOffset
    double tempLimitHigh = 0.0;
    double tempLimitLow = 0.0;

    CapacitanceChannel x;
    CapacitanceChannel y;
    double xLimitHigh = 0.0;
    double xLimitLow = 0.0;
    double yLimitHigh = 0.0;
    double yLimitLow = 0.0;

    int monArea = 0;
    int userCount = 0;
    int monSize = 0;
    int monCounter = 0;
    int interruptCounter = 0;
    int interruptArea = 0;
    int mondatBlocksToRead = 0;

    bool startMon = false;
    bool loggingActive = false;
    bool memoryOverflow = false;
    bool alarmFlag = false;
    bool battError = false;
    bool interruptFlag = false;
    bool outbandMode = false;

    bool tempEnable = false;
    bool xSensorEnable = false;
    bool ySensorEnable = false;
    bool interruptMode = false;

    int afiByte = 0;
    int icMfgCode = 0;
    int tagVersion = 0;
    int tagRevision = 0;
    int startupTime = 0;
    int monInterval = 0;
    int averageExponent = 0;
    int alarmMonCounter = 0;
    int interruptTimer = 0;
    int interruptAverage = 0;

    double xAdjustPositive = 0.0;
    double xAdjustNegative = 0.0;
    double yAdjustPositive = 0.0;
    double yAdjustNegative = 0.0;
    bool xAdjustPositiveEnabled = false;
    bool xAdjustNegativeEnabled = false;
    bool yAdjustPositiveEnabled = false;
    bool yAdjustNegativeEnabled = false;

    uint32_t startupDate = 0;   // minutes since 1970
    int32_t startupSeconds = 0; // start of logging, seconds since 1970
    int wrapCount = 0;          // outband tables

    // Every word of the four images becomes 0.
    void ClearImages();

    // After the UID and MONREG reads of a readout: calibration, partition and how much of the USER and
    // MONDAT banks to read. userCount and monSize follow only while the reader link is up.
    void DecodeReadPlan(bool linkConnected);
    // The same refresh after a measurement's MONREG and UID reads; there only monSize follows the link.
    void DecodeMeasurementPlan(bool linkConnected);
    // After all reads of a readout: every remaining field.
    void DecodeAll();

    // First sample of the first regular record (byte 0 of element interruptArea). False when the tag logged
    // no record or that element was not part of the MONDAT read.
    bool FirstRegularSample(int& raw) const;

    int UserFirstBlock() const { return TagLayout::UserFirstBlockFor(monArea); }

private:
    void DecodeCalibration();
    void DecodePartition();
    void UpdateMondatBlocksToRead();
};
