#pragma once

#include "SensorTag.h"

#include <cstdint>
#include <string>

// Result digit of a tag command answer; anything but Ok comes with 'n' instead of 'y'.
enum class TagStatus : char {
    Ok = '0',
    NoTag = '1',
    RfOff = '2',
    BadAddress = '3',
    WriteProtected = '4',
    TagError = '5',
};

struct ReaderAnswer {
    bool nak = false;
    std::string data; // the text between STX and ETX
};

// Answers that say "done" but do not hold the data asked for, as a faulty reader gives them.
enum class DataFault {
    None,
    Short,      // a block read: fewer blocks than asked (shortBlocks of them, or one fewer)
    Long,       // a block read: one block more than asked
    BadHex,     // a block read: the last block's digits are not hex
    WrongBlock, // a block read: the data of the blocks after the asked ones, as far as the tag goes
    BadUid,     // an inventory: control bytes and other non-hex characters where the UID belongs
    ShortUid,   // an inventory: the UID one byte short
    BadResult,  // a custom command: its result digits are not hex
};

// Faults that change what the reader answers rather than how it frames it.
struct ContentFaults {
    TagStatus tagStatus = TagStatus::Ok;
    std::string family;         // empty: the reader's own family
    std::string identifyAnswer; // not empty: the whole answer to "1001", family and firmware replaced
    DataFault data = DataFault::None;
    int shortBlocks = -1; // Short: the blocks the answer keeps; -1 for one fewer than asked
};

// What the reader makes of each command text: the connection commands, the RF field and the tag commands.
// Tag command answers are a header of the command's first four characters, a result digit and y or n,
// then the payload: "4C120y" followed by the blocks' digits, "4C160y01" followed by UID, DSFID and AFI.
class ReaderModel {
public:
    enum class CommandKind { Identify, Tag, Other };
    enum class TagCommand { None, Read, Write, Inventory, Custom };
    static constexpr int kMaxBlocksPerRead = 64;

    ReaderModel(std::string family, SensorTag& tag) : family_(std::move(family)), tag_(tag) {}

    static CommandKind classify(const std::string& command);
    static TagCommand tagCommandOf(const std::string& command);
    // The first block a well-formed block read asks for; -1 for any other command.
    static int readFirstBlock(const std::string& command);
    ReaderAnswer handle(const std::string& command, int64_t nowMs, const ContentFaults& faults = {});

    const std::string& family() const { return family_; }
    bool fieldOn() const { return fieldOn_; }

private:
    ReaderAnswer identify(const ContentFaults& faults);
    ReaderAnswer switchField(const std::string& command, bool on, int64_t nowMs);
    ReaderAnswer tagCommand(const std::string& command, int64_t nowMs, const ContentFaults& faults);
    ReaderAnswer inventory(const std::string& code, DataFault fault);
    ReaderAnswer readBlocks(const std::string& command, const ContentFaults& faults);
    ReaderAnswer writeBlock(const std::string& command, int64_t nowMs);
    ReaderAnswer customCommand(const std::string& command, int64_t nowMs, DataFault fault);

    std::string family_;
    SensorTag& tag_;
    bool fieldOn_ = false;
};
