/*
 * Turns the result of each store attempt into notices, edge-triggered by flags so that a long
 * outage does not repeat them for each measurement. Before and After share the list of late
 * records and the dropping flag across attempts, and both run for the final flush too, ahead of
 * Finish, which counts whatever still waits as lost.
 */
#include "StoringReport.h"

#include "ExitCode.h"

#include <utility>

void StoringReport::Before(const StoreBacklog::Outcome& outcome) {
    if (!outcome.status) {
        // Kept after later successes, so that Finish can name the latest reason.
        m_lastFailure = outcome.status.Message();
    }
    if (outcome.dropped > 0 && !m_dropping) {
        m_dropping = true;
        Tell("store_dropping", {{"capacity", m_backlog.Capacity()}, {"lost", m_backlog.Lost()}},
             "more than " + std::to_string(m_backlog.Capacity()) +
                 " measurements wait to be stored: from now on the oldest waiting one is lost "
                 "for each new one");
    }
    if (outcome.fellBehind) {
        const std::string& why = outcome.status.Message();
        Tell("store_behind", {{"message", why}, {"waiting", m_backlog.Waiting()}},
             "storing is behind: " + why +
                 "; the measurements wait in memory and are stored at the next chance");
    }
}

void StoringReport::After(const StoreBacklog::Outcome& outcome) {
    // An attempt may write only part of what waits: its ids gather here without a notice until
    // nothing waits.
    for (const StoreBacklog::Late& late : outcome.late) {
        m_late.push_back({{"index", late.key}, {"record_id", late.record.id}});
    }
    if (outcome.caughtUp) {
        Tell("store_caught_up", {{"file", m_backlog.Path()}, {"stored", m_late}},
             "storing caught up: " + std::to_string(m_late.size()) +
                 (m_late.size() == 1 ? " measurement" : " measurements") + " stored late in " +
                 m_backlog.Path());
        // Emptied only after the notice has used it; an explicit array stays [] in Finish's
        // details, where a default json value would be null.
        m_late = nlohmann::json::array();
        m_dropping = false;
    }
}

int StoringReport::Finish(int exitCode) {
    // With 3 still waiting and 2 dropped, 5 are lost.
    const size_t lost = m_backlog.Waiting() + m_backlog.Lost();
    if (lost == 0) {
        return exitCode;
    }
    const std::string text = std::to_string(lost) + (lost == 1 ? " measurement" : " measurements") +
                             " could not be stored in " + m_backlog.Path() + " and " +
                             (lost == 1 ? "is" : "are") + " lost" +
                             (m_lastFailure.empty() ? std::string() : " (" + m_lastFailure + ")");
    nlohmann::json details = {{"lost", lost}, {"lost_indexes", m_backlog.WaitingKeys()}, {"stored", m_late}};
    // Success and signal codes become kExitFailure; another failure code is kept.
    const int code = exitCode == kExitOk || exitCode > kExitSignalBase ? kExitFailure : exitCode;
    if (!m_port.empty()) {
        details["port"] = m_port;
    }
    return m_output.Fail(code, m_port.empty() ? text : m_port + ": " + text, std::move(details));
}

void StoringReport::Tell(const char* event, nlohmann::json fields, const std::string& text) {
    if (m_port.empty()) {
        m_output.Notice(event, std::move(fields), text);
        return;
    }
    fields["port"] = m_port;
    m_output.Notice(event, std::move(fields), m_port + ": " + text);
}
