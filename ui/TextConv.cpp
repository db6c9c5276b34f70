#include "TextConv.h"

#include <array>

namespace {

constexpr unsigned char kFirstSpecialByte = 0x80;
constexpr unsigned char kLastSpecialByte = 0x9F;
constexpr wchar_t kUndefined = 0xFFFD;
constexpr char kUnmappable = '?';

// 0x80-0x9F is where Windows-1252 differs from Latin-1; every other byte maps to the same code point.
constexpr std::array<wchar_t, 32> kSpecialBytes = {
    0x20AC,     kUndefined, 0x201A, 0x0192, 0x2026,     0x2020,     0x2021,     0x02C6,
    0x2030,     0x0160,     0x2039, 0x0152, kUndefined, 0x017D,     kUndefined, kUndefined,
    kUndefined, 0x2018,     0x2019, 0x201C, 0x201D,     0x2022,     0x2013,     0x2014,
    0x02DC,     0x2122,     0x0161, 0x203A, 0x0153,     kUndefined, 0x017E,     0x0178};

wchar_t ByteToCodePoint(unsigned char byte) {
    if (byte >= kFirstSpecialByte && byte <= kLastSpecialByte)
        return kSpecialBytes[byte - kFirstSpecialByte];
    return byte;
}

char CodePointToByte(wxUniChar ch) {
    const auto value = ch.GetValue();
    if (value < kFirstSpecialByte || (value > kLastSpecialByte && value <= 0xFF))
        return static_cast<char>(value);
    for (size_t i = 0; i < kSpecialBytes.size(); ++i) {
        if (kSpecialBytes[i] != kUndefined && static_cast<wxUniChar::value_type>(kSpecialBytes[i]) == value)
            return static_cast<char>(kFirstSpecialByte + i);
    }
    return kUnmappable;
}

} // namespace

wxString FromAnsi(const char* text) {
    wxString result;
    if (text == nullptr)
        return result;
    for (const char* p = text; *p != '\0'; ++p)
        result +=
            wxUniChar(static_cast<wxUniChar::value_type>(ByteToCodePoint(static_cast<unsigned char>(*p))));
    return result;
}

wxString FromAnsi(const std::string& text) {
    return FromAnsi(text.c_str());
}

std::string ToAnsi(const wxString& text) {
    std::string result;
    result.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        result += CodePointToByte(*it);
    return result;
}
