#pragma once

// One row of the table of reader kinds the program can identify.
struct ReaderType {
    int value;       // 0 for the no-reader row, 2 otherwise; kept for completeness, nothing reads it
    char code;       // 0 for no reader, else the letter of an identified family
    char name[1027]; // display name for the status bar and the connect dialog
};

constexpr int kReaderTypeCount = 5;
extern const ReaderType readerTypeTable[kReaderTypeCount];

// Reader type codes of the identified families.
constexpr char kReaderCodeNone = 0;
constexpr char kReaderCodeRka = 'g';
constexpr char kReaderCodeRkb = 'h';
constexpr char kReaderCodeRkc = 'i';
