#include "JsonLine.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>

JsonLine::JsonLine(std::string& out) : m_out(out) {
    m_out += '{';
}

void JsonLine::Quoted(std::string_view text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            // Escapes, and UTF-8 checked with invalid bytes replaced: the library's own rules, rare here.
            m_out += nlohmann::json(std::string(text))
                         .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            return;
        }
    }
    m_out += '"';
    m_out += text;
    m_out += '"';
}

void JsonLine::Key(std::string_view key) {
#ifndef NDEBUG
    assert((m_first || m_lastKey < key) && "the JSON library writes the keys sorted");
    m_lastKey = key;
#endif
    if (!m_first) {
        m_out += ',';
    }
    m_first = false;
    Quoted(key);
    m_out += ':';
}

JsonLine& JsonLine::String(std::string_view key, std::string_view value) {
    Key(key);
    Quoted(value);
    return *this;
}

JsonLine& JsonLine::Integer(std::string_view key, int64_t value) {
    Key(key);
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    m_out.append(text, result.ptr);
    return *this;
}

JsonLine& JsonLine::Number(std::string_view key, double value) {
    Key(key);
    if (!std::isfinite(value)) {
        m_out += "null";
        return *this;
    }
    // The library's own shortest form ("22.0", "1.1520000000000001", "1e-07"), so that the bytes stay the
    // same as those of the records it writes.
    std::array<char, 64> text{};
    char* end = nlohmann::detail::to_chars(text.data(), text.data() + text.size(), value);
    m_out.append(text.data(), static_cast<size_t>(end - text.data()));
    return *this;
}

JsonLine& JsonLine::Null(std::string_view key) {
    Key(key);
    m_out += "null";
    return *this;
}

void JsonLine::End() {
    m_out += "}\n";
}
