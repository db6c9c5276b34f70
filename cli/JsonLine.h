#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One JSON object on one line, appended field by field exactly as the JSON library's
// dump(-1, ' ', false, error_handler_t::replace) writes the same object, without building it first: a
// readout has thousands of records, and building each as a library object costs most of their time. The
// library writes an object's keys sorted, so the fields come in sorted order (checked in debug builds).
class JsonLine {
public:
    explicit JsonLine(std::string& out);

    JsonLine& String(std::string_view key, std::string_view value);
    JsonLine& Integer(std::string_view key, int64_t value);
    // null for a value that is not finite, as the library writes it.
    JsonLine& Number(std::string_view key, double value);
    JsonLine& Null(std::string_view key);
    // Closes the object and ends the line.
    void End();

private:
    void Key(std::string_view key);
    void Quoted(std::string_view text);

    std::string& m_out;
    bool m_first = true;
#ifndef NDEBUG
    std::string m_lastKey;
#endif
};
