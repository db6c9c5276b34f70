#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct MeasurementResult;

// One measurement of the temperature measurement page, successful or not. Texts are UTF-8.
struct MeasurementRecord {
    int64_t id = 0;      // given by the store
    int64_t session = 0; // given by the store: one program run
    int64_t unixTime = 0;
    std::string time; // ISO 8601 with UTC offset; the store fills it from unixTime when empty
    std::string tagUid;
    std::optional<double> celsius; // the temperature, or
    std::string failure;           // what went wrong instead ("Bat Error", "Reading UID Bank - Error", ...)
    std::optional<int> rawSample;
    int loadTimeMs = 0;
    std::string reader; // the reader's name as the program shows it ("TORVEXA RKB")
    std::string port;   // what the reader was opened by: "COM3", a device path or an address

    bool Failed() const { return !celsius.has_value(); }

    // The record of what a measurement's stop and readout gave: its temperature, or "Bat Error" when the
    // tag logged nothing, or the step that failed.
    static MeasurementRecord Of(const MeasurementResult& result, const std::string& reader,
                                const std::string& port);
};

// One program run that stored measurements, or the runs that stored into one named session.
struct MeasurementSession {
    int64_t id = 0;
    std::string started; // ISO 8601 with UTC offset
    int64_t startedUnixTime = 0;
    int64_t count = 0;
    // What started it; empty where the file does not say (sessions stored before schema version 2 know
    // no program and no name).
    std::string program; // "window" or "cli"
    std::string port;
    std::string reader;
    std::string name;
};
