#pragma once

#include <string>
#include <string_view>

// How the program's texts reach a person. The program keeps its texts as 8-bit Windows-1252 strings (the
// report's degree sign is 0xB0); terminals, JSON, files in UTF-8 and the toolkit want Unicode. A reader's
// answers are such texts too, but a reader may send any byte, and control bytes on a terminal or in a
// spreadsheet act instead of showing, so text from a reader is shown with its control bytes as names.

// "[ESC]" for the C0 control bytes and DEL, the names the reader console shows; nullptr for any other
// byte.
const char* ControlByteName(unsigned char byte);

// Text from a reader (an answer, a family, a UID) as it may be shown and stored: every control byte as its
// name, every other byte as it was. A text without control bytes comes back unchanged.
std::string NameControlBytes(std::string_view text);

// Every byte as its Windows-1252 character in UTF-8. The five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD, the replacement character: the byte stands for no character, and
// U+0090 and U+009D would start a control string on a terminal.
std::string Utf8FromWindows1252(std::string_view text);

// The Windows-1252 byte of a Unicode character; -1 for a character the code page does not hold (U+FFFD
// included).
int Windows1252ByteOf(char32_t character);

// Text from a reader, shown in UTF-8: NameControlBytes, then Utf8FromWindows1252.
std::string ReaderTextAsUtf8(std::string_view text);
