/*
 * Converts between the program's Windows-1252 texts and Unicode, and spells out control bytes.
 * Both directions share one table of 256 code points, which the system's own converter fills on
 * first use and which then stays for the rest of the run. Text from a reader takes two steps: its
 * control bytes become names, then each byte is looked up in the table and written as UTF-8.
 */
#include "ShownText.h"

#include <array>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

// Indexed by the byte itself, so the 32 names must stay in the order of 0x00 to 0x1F.
constexpr const char* kControlNames[] = {
    "[NUL]", "[SOH]", "[STX]", "[ETX]", "[EOT]", "[ENQ]", "[ACK]", "[BEL]", "[BS]",  "[TAB]", "[LF]",
    "[VT]",  "[FF]",  "[CR]",  "[SO]",  "[SI]",  "[DLE]", "[DC1]", "[DC2]", "[DC3]", "[DC4]", "[NAK]",
    "[SYN]", "[ETB]", "[CAN]", "[EM]",  "[SUB]", "[ESC]", "[FS]",  "[GS]",  "[RS]",  "[US]"};
constexpr unsigned char kDelete = 0x7F;
constexpr const char* kDeleteName = "[DEL]";

constexpr char32_t kReplacement = 0xFFFD;
constexpr unsigned char kFirstLatin1Byte = 0xA0;
constexpr unsigned char kFirstHighByte = 0x80;

using CharacterTable = std::array<char32_t, 256>;

#ifdef _WIN32
// The code page as the system's converter has it, asked once for each of the 256 bytes. The five bytes
// that Windows-1252 leaves undefined come back as C1 control characters; they are unknown, as on Linux.
CharacterTable BuildTable() {
    CharacterTable table{};
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        const char in = static_cast<char>(byte);
        wchar_t out = 0;
        const bool converted = MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, &in, 1, &out, 1) == 1;
        const bool undefined = out >= kFirstHighByte && out < kFirstLatin1Byte;
        table[byte] = converted && !undefined ? static_cast<char32_t>(out) : kReplacement;
    }
    return table;
}
#else
// The code page as the C library's converter has it, asked once for each of the 256 bytes.
CharacterTable BuildTable() {
    CharacterTable table{};
    const iconv_t converter = iconv_open("UTF-32LE", "WINDOWS-1252");
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        table[byte] = kReplacement;
        if (converter == reinterpret_cast<iconv_t>(-1)) {
            // Without the converter only the bytes that equal their code point are certain.
            if (byte < kFirstHighByte || byte >= kFirstLatin1Byte) {
                table[byte] = byte;
            }
            continue;
        }
        char in = static_cast<char>(byte);
        unsigned char out[8] = {};
        char* inPointer = &in;
        char* outPointer = reinterpret_cast<char*>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        // Puts the converter back in its initial state, so that one byte's result cannot affect
        // the next.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // Counts only when exactly one four-byte unit came out; otherwise the replacement
        // character set above stays.
        if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1) &&
            sizeof out - outLeft == 4) {
            // The lowest byte comes first: the euro sign, byte 0x80, arrives as AC 20 00 00 and
            // gives 0x20AC.
            table[byte] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
        }
    }
    if (converter != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(converter);
    }
    return table;
}
#endif

const CharacterTable& Characters() {
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static const CharacterTable table = BuildTable();
    return table;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // The degree sign 0xB0 gives 0xC0 | 2 = 0xC2, then 0x80 | 0x30 = 0xB0.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        // Windows-1252 holds no character beyond the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (code >> 12));
        // The euro sign 0x20AC comes out as E2 82 AC.
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

const char* ControlByteName(unsigned char byte) {
    if (byte < sizeof kControlNames / sizeof kControlNames[0]) {
        return kControlNames[byte];
    }
    // DEL lies apart from the other control bytes, beyond the end of the name table.
    return byte == kDelete ? kDeleteName : nullptr;
}

std::string NameControlBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (const char* name = ControlByteName(static_cast<unsigned char>(c))) {
            out += name;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Utf8FromWindows1252(std::string_view text) {
    const CharacterTable& characters = Characters();
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        // Without the cast, a byte from 0x80 up would be a negative index where char is signed.
        AppendUtf8(out, characters[static_cast<unsigned char>(c)]);
    }
    return out;
}

int Windows1252ByteOf(char32_t character) {
    const CharacterTable& characters = Characters();
    // Covers characters whose code equals their byte, such as 'A' or the degree sign. The size
    // test guards the index. U+0080 does not match, since byte 0x80 stands for another character.
    if (character < characters.size() && characters[character] == character) {
        return static_cast<int>(character);
    }
    // The table holds U+FFFD for its unknown bytes, so the search below would return one of them
    // as a match.
    if (character == kReplacement) {
        return -1;
    }
    // Only bytes 0x80 to 0x9F can stand for a character with a different code; the euro sign is
    // found at 0x80.
    for (unsigned byte = kFirstHighByte; byte < kFirstLatin1Byte; ++byte) {
        if (characters[byte] == character) {
            return static_cast<int>(byte);
        }
    }
    return -1;
}

std::string ReaderTextAsUtf8(std::string_view text) {
    // The names are plain ASCII, so the conversion to UTF-8 leaves them unchanged.
    return Utf8FromWindows1252(NameControlBytes(text));
}
