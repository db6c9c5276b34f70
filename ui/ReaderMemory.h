#pragma once
// The reader the user last connected (its stable name or network address), whether to connect it again
// at start, and how many lines the reader console keeps, in tempmon/tempmon.conf under the user's XDG
// configuration folder ($XDG_CONFIG_HOME when it is an absolute path, else ~/.config).

#include <cstddef>
#include <memory>
#include <string>
#include <wx/string.h>

class wxFileConfig;

class ReaderMemory {
public:
    ReaderMemory();
    ~ReaderMemory();
    ReaderMemory(const ReaderMemory&) = delete;
    ReaderMemory& operator=(const ReaderMemory&) = delete;

    static wxString FilePath();

    // "" when no reader was ever connected.
    std::string LastReader() const;
    bool ReconnectAtStart() const;
    // [Console] Lines: the newest lines the reader console keeps (ConsoleRing's default when missing or
    // not a number; clamped to its range).
    std::size_t ConsoleLines() const;
    // [Files] CsvByteOrderMark: whether CSV exports begin with a UTF-8 byte-order mark (for spreadsheets).
    bool CsvByteOrderMark() const;
    // Each change is written at once: a program that is killed keeps what the user did.
    void SetLastReader(const std::string& name);
    void SetReconnectAtStart(bool reconnect);
    void SetCsvByteOrderMark(bool mark);

private:
    void Save();

    std::unique_ptr<wxFileConfig> m_config;
};
