/*
 * Converts between the toolkit's Unicode strings and byte strings, going through UTF-8 on the way
 * in and byte by byte on the way out.
 */
#include "TextConv.h"

#include "ShownText.h"

namespace {
constexpr char kUnmappable = '?';
} // namespace

wxString FromAnsi(const char* text) {
    if (text == nullptr)
        return wxString();
    return wxString::FromUTF8(Utf8FromWindows1252(text));
}

wxString FromAnsi(const std::string& text) {
    return wxString::FromUTF8(Utf8FromWindows1252(text));
}

std::string ToAnsi(const wxString& text) {
    std::string result;
    result.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        // Negative means no Windows-1252 byte exists; '?' keeps one byte per character.
        const int byte = Windows1252ByteOf(static_cast<char32_t>((*it).GetValue()));
        result += byte < 0 ? kUnmappable : static_cast<char>(byte);
    }
    return result;
}

wxString FromDataText(const std::string& text) {
    const wxString converted = wxString::FromUTF8(text);
    // FromUTF8 gives an empty string for invalid UTF-8.
    return converted.empty() && !text.empty() ? wxString(text.c_str(), wxConvLibc) : converted;
}
