#pragma once

#include "CReader.h"
#include "ConsoleSink.h"
#include "Output.h"

#include <functional>
#include <memory>
#include <string>

// Where the reader session's console lines go: nowhere, to standard error (-v), or as the results
// (the console subcommand).
enum class ConsoleMode { Off, Stderr, Results };

// The reader session of one tempmon-cli run: connects as the connect dialog does (a scan of COM1 to COM9,
// or the one port named), and leaves the reader as the window does (field off with "1000", link closed)
// when it ends.
class Session : public ConsoleSink {
public:
    Session(Output& output, ConsoleMode consoleMode);
    ~Session() override;

    // Connects; on failure prints why and returns the exit code, else kExitOk.
    int Connect(const std::string& port);
    CReader& reader() { return *m_reader; }
    // Which port answered ("COM3", a path or an address).
    const std::string& port() const { return m_port; }
    std::string readerName();

    // The exit code and message for a tag operation that failed: the library's status of its last
    // exchange, and the status text at that moment; answerMalformed as CReader had it then. A reader found
    // lost ends the operation with kExitNoReader (see FailReaderLost).
    int FailTagOperation(const std::string& what, int linkStatus, const std::string& statusText,
                         bool answerMalformed = false);
    // A single operation that found the reader gone: a reader_lost record (JSON), the message on standard
    // error, kExitNoReader.
    int FailReaderLost(const std::string& what);
    // A series tells once that the reader is gone and once that it is back: a reader_lost or reader_back
    // record in JSON, a line on standard error in text.
    void TellReaderLost(int retryMs);
    void TellReaderBack();
    // From now on each failed try of a tag command that is retried because the reader stayed silent or
    // answered garbled is told (a retry record in JSON, a line on standard error in text), instead of a
    // wait in silence; a reader that answers each try properly (no tag in its field) is no news.
    void TellRetries();
    // A line on standard error in text, the event's record in JSON.
    void Tell(const char* event, nlohmann::json fields, const std::string& text);

    void Append(const char* text) override;
    // With ConsoleMode::Results, each console line (without its line end) goes here instead of the
    // results when set.
    void SetConsoleLines(std::function<void(const std::string& line)> lines) { m_lines = std::move(lines); }

    // Leaves the reader now (field off, link closed) instead of at the end of the run; the port's name
    // stays for the results.
    void LetGo();
    // Console lines on standard error begin with the port named to Connect ("COM4: TX >> ..."), for a
    // run of several readers.
    void NamePortInLines() { m_namePort = true; }

private:
    bool ScanOne(const std::string& port);
    nlohmann::json LostDetails();
    std::string LostText();

    Output& m_output;
    ConsoleMode m_consoleMode;
    std::function<void(const std::string&)> m_lines;
    std::unique_ptr<CReader> m_reader;
    std::string m_port;
    bool m_letGo = false;
    bool m_namePort = false;
    std::string m_lineTitle; // "COM4: " when lines name their port
};

// The library's text of its last status (errtxt).
std::string LinkStatusText();
