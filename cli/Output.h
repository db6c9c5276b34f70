#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>
#include <string>

// Where tempmon-cli writes: results on standard output, as text or one JSON object a line; progress on
// standard error, and only when that is a terminal; error messages on standard error (and, with JSON, as
// an "error" record on standard output too, so that a script reading the records sees why they ended).
// Several readers' threads may write at once: each call writes whole lines.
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
    // A line on standard error only, in either mode: advice about the options, not a result.
    void Warning(const std::string& text);
    void Progress(const std::string& text);
    void EndProgress();
    // Prints the message and returns the exit code, for `return output.Fail(...)`.
    int Fail(int exitCode, const std::string& message, nlohmann::json details = nlohmann::json::object());

    // From Hold to Release the results (standard output) go into memory, so writing them never holds the
    // reader: a reader or a pipe that is slow to take them costs nothing until the reader is let go.
    // Error messages on standard error are not held. Release writes what was held; false when the bytes
    // could not be held or written.
    void Hold();
    bool Release();
    // A write of the results failed (the disk is full, the pipe's reader is gone, standard output was
    // closed): nothing more is written, and a series stops.
    bool Failed() const {
        const std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_writeError != 0;
    }
    // Counts standard output as failed from the start with the given errno, e.g. when it was closed.
    void SetWriteFailed(int error);
    // Flushes and closes the results' stream. kExitOk when every write and the close succeeded; else
    // kExitFailure after saying why on standard error, or 141 without a word when the reader of the pipe
    // is gone.
    int Close();
    // No progress line from now on: the lines of several readers would overwrite each other.
    void SuppressProgress();

private:
    void WriteJson(const char* event, nlohmann::json fields);
    void Write(const std::string& text);

    mutable std::recursive_mutex m_mutex;
    bool m_json;
    std::FILE* m_out;
    std::FILE* m_err;
    std::FILE* m_released = nullptr; // the real standard output while results are held
    char* m_held = nullptr;
    std::size_t m_heldSize = 0;
    bool m_progressShown = false;
    bool m_progressTerminal;
    int m_writeError = 0; // errno of the first failed write of the results
};

// The reader session's 8-bit Windows-1252 text (console lines, the report) as UTF-8 with bare line feeds.
std::string TextFromWindows1252(const std::string& text);
