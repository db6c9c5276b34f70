// The program's one text conversion and the naming of control bytes in text from a reader.
#include "ShownText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bytes 0x80 to 0x9F of the Windows-1252 code page as published, in UTF-8; nullptr where the code page
// leaves the byte undefined. Every other byte is the Latin-1 character of the same value.
constexpr const char* kHighBytes[32] = {
    "\xE2\x82\xAC", nullptr,        "\xE2\x80\x9A", "\xC6\x92",     "\xE2\x80\x9E", "\xE2\x80\xA6",
    "\xE2\x80\xA0", "\xE2\x80\xA1", "\xCB\x86",     "\xE2\x80\xB0", "\xC5\xA0",     "\xE2\x80\xB9",
    "\xC5\x92",     nullptr,        "\xC5\xBD",     nullptr,        nullptr,        "\xE2\x80\x98",
    "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\xA2", "\xE2\x80\x93", "\xE2\x80\x94",
    "\xCB\x9C",     "\xE2\x84\xA2", "\xC5\xA1",     "\xE2\x80\xBA", "\xC5\x93",     nullptr,
    "\xC5\xBE",     "\xC5\xB8",
};
// Their code points, for the way back.
constexpr char32_t kHighCharacters[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
const std::string kReplacementUtf8 = "\xEF\xBF\xBD";

std::string ExpectedUtf8(unsigned byte) {
    if (byte < 0x80) {
        return std::string(1, static_cast<char>(byte));
    }
    if (byte < 0xA0) {
        return kHighBytes[byte - 0x80] != nullptr ? kHighBytes[byte - 0x80] : kReplacementUtf8;
    }
    // U+00A0 to U+00FF: C2 A0 to C2 BF, then C3 80 to C3 BF.
    return std::string{static_cast<char>(byte < 0xC0 ? 0xC2 : 0xC3), static_cast<char>(0x80 | (byte & 0x3F))};
}

TEST(Windows1252, EveryByteBecomesItsPublishedCharacterAndTheUndefinedOnesTheReplacementCharacter) {
    std::string all;
    std::string expected;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(Utf8FromWindows1252(one), ExpectedUtf8(byte)) << "byte 0x" << std::hex << byte;
        all += one;
        expected += ExpectedUtf8(byte);
    }
    EXPECT_EQ(Utf8FromWindows1252(all), expected);
}

TEST(Windows1252, EveryCharacterOfTheCodePageFindsItsByteAndNoOtherCharacterDoes) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const bool high = byte >= 0x80 && byte < 0xA0;
        const char32_t character = high ? kHighCharacters[byte - 0x80] : byte;
        if (character != 0 || byte == 0) {
            EXPECT_EQ(Windows1252ByteOf(character), static_cast<int>(byte)) << "byte 0x" << std::hex << byte;
        }
    }
    // The C1 controls of the undefined bytes, the replacement character, characters outside the code page.
    for (const char32_t character :
         {char32_t{0x81}, char32_t{0x8D}, char32_t{0x8F}, char32_t{0x90}, char32_t{0x9D}, char32_t{0x80},
          char32_t{0x9F}, char32_t{0xFFFD}, char32_t{0x2200}, char32_t{0x100}, char32_t{0x1F600}}) {
        EXPECT_EQ(Windows1252ByteOf(character), -1) << "U+" << std::hex << static_cast<unsigned>(character);
    }
}

TEST(NameControlBytes, HostileReaderTextsShowTheirControlBytesByNameAndKeepEverythingElse) {
    const struct {
        std::string raw;
        std::string shown;
    } cases[] = {
        {"\x1b[2J\x1b[H", "[ESC][2J[ESC][H"},                               // clear the screen
        {"\x1b]0;owned\x07", "[ESC]]0;owned[BEL]"},                         // window title
        {"\x1b]52;c;cm0gLXJmIH4=\x07", "[ESC]]52;c;cm0gLXJmIH4=[BEL]"},     // clipboard through OSC 52
        {"\x1b]52;c;cm0gLXJmIH4=\x1b\\", "[ESC]]52;c;cm0gLXJmIH4=[ESC]\\"}, // the same, string terminator
        {std::string("A\0B\r\n\t\x7f", 7), "A[NUL]B[CR][LF][TAB][DEL]"},
        {"=cmd|\"/Ccalc\"!,", "=cmd|\"/Ccalc\"!,"}, // printable: left for the CSV writer
        {"E0 3E 48 20", "E0 3E 48 20"},             // blanks are no control bytes
        {"25\xb0"
         "C\x9d",
         "25\xb0"
         "C\x9d"}, // 8-bit text stays 8-bit
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameControlBytes(c.raw), c.shown) << c.shown;
    }
    // Shown in UTF-8, an undefined byte cannot become a C1 control (U+009D starts an OSC on a terminal).
    EXPECT_EQ(ReaderTextAsUtf8("RK\x9d\x1b"), "RK\xEF\xBF\xBD[ESC]");
}

} // namespace
