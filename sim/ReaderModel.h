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

// Faults that change what the reader answers rather than how it frames it.
struct ContentFaults {
    TagStatus tagStatus = TagStatus::Ok;
    std::string family;         // empty: the reader's own family
    std::string identifyAnswer; // not empty: the whole answer to "1001", family and firmware replaced
};

// What the reader makes of each command text: the connection commands, the RF field and the tag commands.
// Tag command answers are a header of the command's first four characters, a result digit and y or n,
// then the payload: "4C120y" followed by the blocks' digits, "4C160y01" followed by UID, DSFID and AFI.
class ReaderModel {
public:
    enum class CommandKind { Identify, Tag, Other };
    static constexpr int kMaxBlocksPerRead = 64;

    ReaderModel(std::string family, SensorTag& tag) : family_(std::move(family)), tag_(tag) {}

    static CommandKind classify(const std::string& command);
    ReaderAnswer handle(const std::string& command, int64_t nowMs, const ContentFaults& faults = {});

    const std::string& family() const { return family_; }
    bool fieldOn() const { return fieldOn_; }

private:
    ReaderAnswer identify(const ContentFaults& faults);
    ReaderAnswer switchField(const std::string& command, bool on, int64_t nowMs);
    ReaderAnswer tagCommand(const std::string& command, int64_t nowMs, TagStatus forced);
    ReaderAnswer inventory(const std::string& code);
    ReaderAnswer readBlocks(const std::string& command);
    ReaderAnswer writeBlock(const std::string& command);
    ReaderAnswer customCommand(const std::string& command, int64_t nowMs);

    std::string family_;
    SensorTag& tag_;
    bool fieldOn_ = false;
};
