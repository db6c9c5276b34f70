#include "Csv.h"

#include <charconv>
#include <cmath>

void CsvRecord::Separate() {
    if (!m_first) {
        m_out += ',';
    }
    m_first = false;
}

namespace {

// [+-]digits[.digits]: a cell a spreadsheet reads as that number and nothing else.
bool IsPlainNumber(std::string_view field) {
    size_t at = field.empty() || (field[0] != '+' && field[0] != '-') ? 0 : 1;
    const size_t digitsStart = at;
    while (at < field.size() && field[at] >= '0' && field[at] <= '9') {
        ++at;
    }
    if (at == digitsStart) {
        return false;
    }
    if (at < field.size() && field[at] == '.') {
        const size_t fractionStart = ++at;
        while (at < field.size() && field[at] >= '0' && field[at] <= '9') {
            ++at;
        }
        if (at == fractionStart) {
            return false;
        }
    }
    return at == field.size();
}

// A spreadsheet runs a cell that begins with one of the first four as a formula ("=cmd|..." starts a
// program), and a tab or CR in front can hide one; a single quote in front makes it show the text.
bool RunsAsFormula(std::string_view field) {
    return !field.empty() && std::string_view("=+-@\t\r").find(field[0]) != std::string_view::npos &&
           !IsPlainNumber(field);
}

// One pass over the field: find_first_of would search the four characters once for each of its bytes, and
// an export has thousands of fields.
bool NeedsQuotes(std::string_view field) {
    for (const char c : field) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            return true;
        }
    }
    return false;
}

} // namespace

CsvRecord& CsvRecord::Text(std::string_view field) {
    Separate();
    const std::string_view guard = RunsAsFormula(field) ? "'" : "";
    if (!NeedsQuotes(field)) {
        m_out += guard;
        m_out += field;
        return *this;
    }
    m_out += '"';
    m_out += guard;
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
