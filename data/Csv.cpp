#include "Csv.h"

#include <charconv>
#include <cmath>

void CsvRecord::Separate() {
    if (!m_first) {
        m_out += ',';
    }
    m_first = false;
}

CsvRecord& CsvRecord::Text(std::string_view field) {
    Separate();
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        m_out += field;
        return *this;
    }
    m_out += '"';
    for (const char c : field) {
        if (c == '"') {
            m_out += '"';
        }
        m_out += c;
    }
    m_out += '"';
    return *this;
}

CsvRecord& CsvRecord::Integer(int64_t value) {
    Separate();
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    m_out.append(text, result.ptr);
    return *this;
}

CsvRecord& CsvRecord::Fixed(double value, int decimals) {
    Separate();
    if (!std::isfinite(value)) {
        return *this; // no number a spreadsheet would read; left empty
    }
    // to_chars never consults the locale, unlike printf.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec == std::errc()) {
        m_out.append(text, result.ptr);
    }
    return *this;
}

CsvRecord& CsvRecord::Fixed(const std::optional<double>& value, int decimals) {
    return value ? Fixed(*value, decimals) : Empty();
}

CsvRecord& CsvRecord::Integer(const std::optional<int>& value) {
    return value ? Integer(static_cast<int64_t>(*value)) : Empty();
}

CsvRecord& CsvRecord::Empty() {
    Separate();
    return *this;
}

void CsvRecord::End() {
    m_out += "\r\n";
    m_first = true;
}
