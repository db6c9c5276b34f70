#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One CSV record as RFC 4180 writes it: fields separated by commas, the record ended by CR LF, a field
// quoted when it holds a comma, a quote, CR or LF (quotes doubled inside). Numbers always use a dot as the
// decimal separator, whatever the process locale. A text field that a spreadsheet would run as a formula
// (one that begins with =, +, -, @, a tab or CR and is not simply a number like -12.50) gets a single quote
// in front, so that it is shown as the text it is.
// What a spreadsheet needs to read UTF-8 text as UTF-8 (the ° of a quantity, a reader's name), written
// first when the user asks for it; other readers of the CSV may not expect it.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

class CsvRecord {
public:
    explicit CsvRecord(std::string& out) : m_out(out) {}

    CsvRecord& Text(std::string_view field);
    CsvRecord& Integer(int64_t value);
    CsvRecord& Fixed(double value, int decimals);
    // An empty field when there is no value.
    CsvRecord& Fixed(const std::optional<double>& value, int decimals);
    CsvRecord& Integer(const std::optional<int>& value);
    CsvRecord& Empty();
    void End();

private:
    void Separate();

    std::string& m_out;
    bool m_first = true;
};
