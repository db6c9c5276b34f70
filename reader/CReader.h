#pragma once

#include "ConnectProblem.h"
#include "ConsoleSink.h"
#include "ReaderClock.h"
#include "ReaderLink.h"
#include "ReaderType.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The program's side of the reader: which port the reader is on, which family answered, and every
// exchange with it, each logged on the reader console. The reader is reached only through a ReaderLink
// (the link library unless the owner gives another), which owns the open port under the name PortName()
// tells; the waits go through a ReaderClock (the system's unless the owner gives another).
//
// A session is used by one thread at a time (the program's reader thread); only RequestStop may be called
// from another thread.

class CReader {
public:
    static constexpr int kBufferSize = 1024;
    static constexpr int kLinkStateNone = 0;
    static constexpr int kLinkStateReady = 2; // a port is open and a reader answered
    static constexpr unsigned long kBaudRate = 230400;
    static constexpr unsigned kReceiveTimeoutMs = 6000;
    static constexpr unsigned kGoodbyeTimeoutMs = 500;
    static constexpr unsigned kReaderRestartWaitMs = 2000; // the reader reboots after "1001"
    static constexpr int kTagTries = 10;
    static constexpr int kContinuousInventoryTries = 2; // keeps an empty field cheap while polling
    static constexpr int kMaxBlocksPerRead = 64;
    static constexpr int kInventoryDigits = 20;
    // Result of a tag operation that failed without a non-zero exchange result (nothing sent, or an
    // empty answer).
    static constexpr int kFailedWithoutResult = 1;

    // What one exchange came to.
    struct ExchangeResult {
        int status = 0;     // the link's status
        std::string answer; // the answer's text; empty when none came
        // The answer's length as the console shows it (control bytes named); 0 when no text came.
        int shownLength = 0;
    };

    // link: the way to the reader, the link library when null. clock: the waits, the system's when null;
    // not owned, it outlives the session.
    explicit CReader(ConsoleSink* console, std::unique_ptr<ReaderLink> link = nullptr,
                     ReaderClock* clock = nullptr);
    virtual ~CReader();
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;

    // Session and exchange
    char SelectReaderType(char code);
    const ReaderType& GetReaderType() const { return readerType; }
    bool IsConnected() const { return connected; }
    int GetLinkState() const { return linkState; }
    int GetReaderName(char* text) const;
    std::string ReaderName() const { return readerType.name; }
    // The text with its control bytes named ("[CR]"), cut at kBufferSize - 1 characters.
    static std::string RenderControlChars(const unsigned char* data, int length);
    ExchangeResult Exchange(const std::string& command);
    // Where the trace lines go; null for nowhere. Not owned.
    void SetConsole(ConsoleSink* sink) { console = sink; }
    ReaderClock& Clock() { return *clock; }
    // The length of the text of the exchange under way: the command until its answer came, then the
    // answer (what the console line being written shows).
    int CurrentTextLength() const { return static_cast<int>(currentText.size()); }

    // Connection
    int OpenPort(int portNumber);
    // Opens a port by the library's name for it: COM<n>, a device path (/dev/serial/by-id/...) or a
    // network reader's address.
    int OpenPortByName(const std::string& name);
    void ClosePort();
    bool ScanPort(int portNumber);
    // As ScanPort, for a port by name: opens it, identifies and configures the reader.
    bool ConnectPort(const std::string& name);
    // Lets the link go and connects again by the same name: an adapter re-plugged under another ttyUSB
    // number is found again by its stable name (its /dev/serial/by-id path).
    bool Reconnect();
    // The name of the port of the current (or last tried) link.
    const std::string& PortName() const { return linkName; }
    // The result of the last open (0: open) and of the last exchange of a connect, reset or disconnect.
    int OpenResult() const { return openResult; }
    int ConfigResult() const { return configResult; }
    // From an exchange that found the reader lost (unplugged, switched off, connection closed, its device
    // gone) until an exchange is answered again or a connect succeeds.
    bool IsLinkLost() const { return linkLost; }
    // The system's reason for the last failed open or transfer on the port, e.g. "Permission denied:
    // /dev/ttyUSB0"; empty when there is none.
    std::string LastReason();
    // What the last failed connect or exchange came to, to be put in words by DescribeConnectProblem.
    ConnectProblem LastProblem();
    void Disconnect();
    // Disconnect for a user who is waiting (an interrupt): one try to switch the field off and one
    // "1000", each waiting at most kGoodbyeTimeoutMs, so that a mute reader holds the end up for about a
    // second instead of the tries of RfOff.
    void SayGoodbyeQuickly();
    void ResetReader();

    // Tag commands: 0 on success, non-zero on failure
    int RfOff();
    int RfOn();
    int WriteBlock(int address, uint32_t value);
    // The custom command's two result digits go to result.
    int IcMfgCommand(std::string& result, int address, int parameter);
    // The inventory text (see DecodeInventoryAnswer) goes to uid.
    int Inventory(std::string& uid);
    int ReadBlocks(uint32_t* words, int first, int count);
    void LogMemoryOverflow();
    void LogVbatProblem();

    // Continuous inventory tries fewer times while the field is empty.
    void SetContinuousInventory(bool continuous) { continuousInventory = continuous; }
    bool ContinuousInventory() const { return continuousInventory; }
    // The library's status of the last exchange.
    int LinkStatus() const { return linkStatus; }
    // The RF field as the last accepted RF On/Off left it; a failed switch leaves it as it was.
    bool FieldOn() const { return fieldOn; }
    // From another thread: ends the running tag command after its current exchange; no further try is
    // sent and the command fails. The owner clears it before the next operation.
    void RequestStop() { stopRequested = true; }
    void ClearStopRequest() { stopRequested = false; }
    bool StopRequested() const { return stopRequested; }
    // The last try of the last tag command was answered "done" by the reader, but not with a whole answer
    // to the command (data short or long, a digit that is not hex, another command's header): a faulty
    // reader, not a missing tag.
    bool AnswerMalformed() const { return answerMalformed; }

    // Writes the pairs of the digit text in reverse pair order, one blank between pairs; returns the
    // length written (out is terminated).
    static int ReverseHexPairs(char* out, const char* digits, int length);
    // Turns groups of 8 digits (block bytes least significant first) into block words; stores at most
    // maxWords of them and returns the number stored. A trailing group of fewer than 8 digits is ignored,
    // and storing stops at a group holding anything but hex digits.
    static int ParseBlockWords(uint32_t* words, const char* digits, int length, int maxWords);

    // Answer checks at fixed character positions of an answer text of the given length. A position
    // past the end never matches: the buffer behind the text may still hold an older, longer answer.
    static bool RfAnswerAccepted(const char* answer, int length);
    static bool WriteAnswerAccepted(const char* answer, int length);
    static bool DataAnswerAccepted(const char* answer, int length);
    // The answers that carry data are taken only whole: the header of the command they answer ("A", its
    // code, result 0 and "y"), then exactly the digits the command asks for, every one a hex digit. The
    // answer names no block address, so data of other blocks can only be told by their length.
    // An inventory answer: the tag count, the UID (16 digits), DSFID and AFI.
    static bool InventoryAnswerAccepted(const char* answer, int length);
    // A block read of `blocks` blocks: 8 digits a block.
    static bool BlockAnswerAccepted(const char* answer, int length, int blocks);
    // A custom command: its result digits.
    static bool IcMfgAnswerAccepted(const char* answer, int length);
    // Decoders of whole answers: false, and nothing written, for an answer the check above refuses.
    // The inventory text is as Inventory() delivers it: the digit pairs in reverse order, blank-separated.
    static bool DecodeInventoryAnswer(char* text, const char* answer, int length);
    static bool DecodeBlockAnswer(uint32_t* words, const char* answer, int length, int blocks);

    // Told of each failed try of a tag command that another try follows (the command, the try's number
    // from 1, the tries allowed; LinkStatus() and AnswerMalformed() say why), so a program can say that it
    // retries instead of waiting in silence. May be empty.
    using TryFailedHook = std::function<void(const char* command, int attempt, int tries)>;
    void SetTryFailed(TryFailedHook hook) { tryFailed = std::move(hook); }

private:
    using AnswerCheck = std::function<bool(const char* answer, int length)>;

    void WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Identify(const std::string& identification);
    void ClearSession();
    void SendConfiguration();
    static int FindFamily(const std::string& answer, char* code);
    // The accepted answer, or nothing when every try failed (resultCode tells why).
    bool TryCommand(const std::string& command, int tries, const AnswerCheck& check, std::string* accepted);
    unsigned long LinkRestorations();
    bool SessionReady();
    void NoteSessionSetUp();

    std::unique_ptr<ReaderLink> link;
    ReaderClock* clock;   // not owned
    ConsoleSink* console; // not owned; may be null
    bool continuousInventory = false;
    ReaderType readerType;
    int openResult = 0;
    int configResult = 0;
    int linkState = kLinkStateNone;
    bool connected = false;
    int resultCode = 0;      // what the last tag command failed with
    std::string currentText; // the command of the exchange under way, then its answer
    int linkStatus = 0;      // status code the library gave for the last exchange
    bool fieldOn = false;
    std::atomic<bool> stopRequested{false};
    TryFailedHook tryFailed;
    bool answerMalformed = false;

    std::string linkName; // the port as the library names it
    bool linkLost = false;
    // A reader whose link was lost, or made again by the library meanwhile, may have restarted: before
    // its next tag command it gets "1001" and the configuration again.
    bool setupNeeded = false;
    unsigned long restorationsSetUp = 0; // the library's count of link restorations at the last setup
    int failedStatus = 0;                // status of the last failed open or exchange of a connect
    std::string answeredFamily;          // family of a reader that answered but is not known

    // The last open was of the machine's console and refused.
    bool consoleRefused = false;
};
