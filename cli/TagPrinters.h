#pragma once

// What the tag commands share: the page views of tag/'s operations that print instead of showing, the
// library's status kept for an error text, and reopening a lost reader. Several readers' threads each use
// their own; the lines they print go through the one Output, which writes whole lines.
#include "InventoryOperation.h"
#include "MeasurementOperation.h"
#include "Output.h"
#include "Session.h"

#include <chrono>
#include <string>

// Seconds as whole milliseconds, for the waits.
int Milliseconds(double seconds);

// Remembers the library's status and text of the last exchange whenever an operation shows a text, so
// that an error text keeps them from before the operation goes on (switching the field off).
class StatusSnapshot {
public:
    explicit StatusSnapshot(CReader& reader) : m_reader(reader) {}
    void Take(const std::string& text) {
        m_text = text;
        m_status = m_reader.LinkStatus();
        m_statusText = LinkStatusText();
        m_malformed = m_reader.AnswerMalformed();
    }
    const std::string& text() const { return m_text; }
    int status() const { return m_status; }
    const std::string& statusText() const { return m_statusText; }
    bool malformed() const { return m_malformed; }

private:
    CReader& m_reader;
    std::string m_text;
    int m_status = 0;
    std::string m_statusText;
    bool m_malformed = false;
};

// The inventory page: the UID text as progress; the result is printed by the command.
class InventoryPrinter : public InventoryPageView {
public:
    explicit InventoryPrinter(Output& output) : m_output(output) {}
    void ClearInventory() override {}
    void ShowUidText(const std::string& text) override { m_output.Progress(text); }
    void SetInventoryGauge(int) override {}
    void ShowInventory(const InventoryResult&) override {}

private:
    Output& m_output;
};

// The measurement page: configuration texts as results, measurement texts as progress.
class MeasurementPrinter : public MeasurementPageView {
public:
    MeasurementPrinter(CReader& reader, Output& output, bool statusAsResults)
        : m_snapshot(reader), m_output(output), m_statusAsResults(statusAsResults) {}

    void ShowStatus(const std::string& text) override { Show(text); }
    void ShowTemperature(const std::string&) override {}
    void ShowResultsText(const std::string& text) override { Show(text); }
    void FieldSwitched(bool) override {}
    void MeasurementStarted() override { m_started = std::chrono::steady_clock::now(); }
    void MeasurementRead(const MeasurementResult&) override {}

    const StatusSnapshot& snapshot() const { return m_snapshot; }
    std::chrono::steady_clock::time_point started() const { return m_started; }

private:
    void Show(const std::string& text);

    StatusSnapshot m_snapshot;
    Output& m_output;
    bool m_statusAsResults;
    std::chrono::steady_clock::time_point m_started;
};

// One try to open a lost reader again by the name it was connected on; says so when it is back.
bool ReopenReader(Session& session);
