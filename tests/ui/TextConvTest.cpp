/*
 * Checks the conversion between Windows-1252 bytes and wxString in both directions, with UTF-8
 * literals as the reference, and what becomes of a character without such a byte and of a null
 * pointer.
 */
#include "TextConv.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConvTest, WindowsBytesBecomeTheirCharactersAndBack) {
    // Bytes 80 to 9F are the ones where Windows-1252 differs from Latin-1: 80 is the euro sign and
    // not a control code.
    const struct {
        const char* ansi;
        const char* utf8;
    } cases[] = {
        {"25.00 \xB0"
         "C",
         "25.00 \xC2\xB0"
         "C"},
        {"\x80", "\xE2\x82\xAC"},
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"\x84low\x93 \x85 \x8C\x8E", "\xE2\x80\x9Elow\xE2\x80\x9C \xE2\x80\xA6 \xC5\x92\xC5\xBD"},
        {"\xE4\xF6\xFC", "\xC3\xA4\xC3\xB6\xC3\xBC"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromAnsi(c.ansi), wxString::FromUTF8(c.utf8)) << c.utf8;
        EXPECT_EQ(ToAnsi(wxString::FromUTF8(c.utf8)), c.ansi) << c.utf8;
    }
}

TEST(TextConvTest, CharactersWithoutAWindowsByteBecomeAQuestionMark) {
    EXPECT_EQ(ToAnsi(wxString::FromUTF8("\xE2\x88\x9E C")), "? C");
    EXPECT_EQ(FromAnsi(static_cast<const char*>(nullptr)), "");
}

} // namespace
