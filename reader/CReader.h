#pragma once

#include "ConnectProblem.h"
#include "ConsoleSink.h"
#include "ReaderType.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// The program's side of the reader: which port the reader is on, which family answered, and every
// exchange with it, each logged on the reader console. The reader is reached only through the link
// library, which owns the open port under the name PortName() tells (comPortName for COM<n> ports).
//
// A session is used by one thread at a time (the program's reader thread); only stopRequested may be
// set from another thread.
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

    explicit CReader(ConsoleSink* console);
    virtual ~CReader();
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;

    // Session and exchange
    char SelectReaderType(char code);
    bool IsConnected();
    int GetLinkState();
    int GetReaderName(char* text);
    int CopyChars(char* destination, const char* source, int count);
    int RenderControlChars(const unsigned char* data, int length);
    int Exchange(const char* command, int length);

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
    int IcMfgCommand(char* result, int address, int parameter);
    int Inventory(char* result);
    int ReadBlocks(uint32_t* words, int first, int count);
    void LogMemoryOverflow();
    void LogVbatProblem();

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

    bool continuousInventory;
    ReaderType readerType;
    ConsoleSink* console; // not owned; may be null
    char logBuffer[kBufferSize];
    int openResult;
    int configResult;
    int linkState;
    bool connected;
    int resultCode;
    int commandLength;
    int portNumber;
    char comPortName[6];
    char commandBuffer[kBufferSize];
    char displayBuffer[kBufferSize];
    int linkStatus; // status code the library gave for the last exchange
    // The RF field as the last accepted RF On/Off left it; a failed switch leaves it as it was.
    bool fieldOn;
    // Set from another thread to end the running tag command after its current exchange: no further try
    // is sent and the command fails. The owner clears it before the next operation.
    std::atomic<bool> stopRequested;
    // The last try of the last tag command was answered "done" by the reader, but not with a whole answer
    // to the command (data short or long, a digit that is not hex, another command's header): a faulty
    // reader, not a missing tag.
    bool answerMalformed;
    // Told of each failed try of a tag command that another try follows (the command, the try's number
    // from 1, the tries allowed; linkStatus and answerMalformed say why), so a program can say that it
    // retries instead of waiting in silence. May be empty.
    std::function<void(const char* command, int attempt, int tries)> tryFailed;

protected:
    // The reader needs time to restart after a reset; tests replace the wait.
    virtual void WaitMilliseconds(unsigned milliseconds);

private:
    using AnswerCheck = std::function<bool(const char* answer, int length)>;

    void WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Identify();
    void ClearSession();
    void SendConfiguration();
    int FindFamily(char* code) const;
    bool TryCommand(const char* command, int tries, const AnswerCheck& check);
    unsigned long LinkRestorations();
    bool SessionReady();
    void NoteSessionSetUp();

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
