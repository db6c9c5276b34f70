#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

// Where tempmon-cli writes: results on standard output, as text or one JSON object a line; progress on
// standard error, and only when that is a terminal; error messages on standard error (and, with JSON, as
// an "error" record on standard output too, so that a script reading the records sees why they ended).
class Output {
public:
    Output(bool json, std::FILE* out = stdout, std::FILE* err = stderr);

    bool json() const { return m_json; }

    // One result: the text line in text mode, else the fields with "event" and "time" in front.
    void Record(const char* event, nlohmann::json fields, const std::string& text);
    // A text that is already several lines (a report): printed as it is in text mode.
    void Block(const char* event, nlohmann::json fields, const std::string& text);
    // A notice beside the results (storing behind): a line on standard error, and with JSON a record too.
    void Notice(const char* event, nlohmann::json fields, const std::string& text);
    void Progress(const std::string& text);
    void EndProgress();
    // Prints the message and returns the exit code, for `return output.Fail(...)`.
    int Fail(int exitCode, const std::string& message, nlohmann::json details = nlohmann::json::object());

private:
    void WriteJson(const char* event, nlohmann::json fields);

    bool m_json;
    std::FILE* m_out;
    std::FILE* m_err;
    bool m_progressShown = false;
    bool m_progressTerminal;
};

// The reader session's 8-bit Windows-1252 text (console lines, the report) as UTF-8 with bare line feeds.
std::string TextFromWindows1252(const std::string& text);
