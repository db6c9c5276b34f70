#pragma once

// A measurement as it leaves the run: its JSON Lines fields, its text line, its published message, and a
// series' summary at the end.
#include "MeasurementCycle.h"
#include "MeasurementStore.h"
#include "Output.h"
#include "Publishing.h"
#include "Session.h"
#include "StoreBacklog.h"

#include <nlohmann/json.hpp>

#include <string>

// The measurement's JSON Lines fields, which are also its published message.
nlohmann::json MeasurementFields(const std::string& port, const MeasurementRecord& record, int index);

// `port` is named after the time when the run has several readers.
void PrintMeasurement(Output& output, const MeasurementRecord& record, const nlohmann::json& fields,
                      const std::string& port);

// The published message: the JSON Lines object, dated by the measurement.
nlohmann::json PublishedMeasurement(const MeasurementRecord& record, const nlohmann::json& fields);

// Records written late are published once they have their id.
void PublishLate(RunPublishing& publishing, const std::string& port, const StoreBacklog::Outcome& outcome);

// The end of a series: how many measurements, how many failed, and the temperatures' range and mean.
// With several readers, each reader's summary names its port.
void TellSummary(Session& session, const MeasurementCycle::Tally& tally, bool several);
