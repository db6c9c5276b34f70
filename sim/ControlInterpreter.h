/*
 * Declares the interpreter that turns a text line into one call on a private handler, chosen by
 * the line's first word. Its only state of its own is the quit flag; the rest lives in the device
 * it refers to.
 */
#pragma once

#include "ReaderDevice.h"

#include <cstdint>
#include <string>

// Runs one control line against the simulated reader and returns its one-line reply, "OK ..." or "ERR ...".
class ControlInterpreter {
public:
    explicit ControlInterpreter(ReaderDevice& device) : device_(device) {}

    std::string execute(const std::string& line, int64_t nowMs);
    bool quitRequested() const { return quit_; }

private:
    std::string temperature(const std::string& shape, const std::string& value, int64_t nowMs);
    std::string advance(const std::string& minutes, const std::string& extra, int64_t nowMs);
    std::string fault(const std::string& kind, const std::string& count);
    std::string field(const std::string& where, int64_t nowMs);
    std::string load(const std::string& path);
    std::string save(const std::string& path);
    std::string dump() const;
    std::string block(const std::string& number, const std::string& word);
    std::string status() const;

    // Held by reference, so the device must outlive the interpreter.
    ReaderDevice& device_;
    // Set by "quit" and not cleared again.
    bool quit_ = false;
};
