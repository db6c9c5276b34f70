#pragma once

#include "Output.h"
#include "StoreBacklog.h"

#include <nlohmann/json.hpp>

#include <string>

// Tells what storing the measurements does when the history file cannot take them for a while: when
// it falls behind, when records are given up past the bound, and when it caught up, with the record id of
// each measurement written late (its own line showed a null record_id); at the end what is lost.
class StoringReport {
public:
    StoringReport(Output& output, const StoreBacklog& backlog) : m_output(output), m_backlog(backlog) {}

    // With several readers, each reader's notices name its port.
    void NameReader(const std::string& port) { m_port = port; }

    // Before the measurement's own line: that storing fell behind, that records are being given up.
    void Before(const StoreBacklog::Outcome& outcome);
    // After it: the earlier records this attempt wrote, and once nothing waits, their ids.
    void After(const StoreBacklog::Outcome& outcome);
    // After the last attempt: what is lost, and the exit code (1 unless the run already failed).
    int Finish(int exitCode);

private:
    void Tell(const char* event, nlohmann::json fields, const std::string& text);

    Output& m_output;
    const StoreBacklog& m_backlog;
    nlohmann::json m_late = nlohmann::json::array(); // written late since storing fell behind
    bool m_dropping = false;
    std::string m_lastFailure;
    std::string m_port;
};
