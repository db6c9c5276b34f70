/*
 * Parses command text and answers it from the simulated tag. handle() first brings the tag up to
 * nowMs, then sends the command to identify(), switchField() or tagCommand(), which passes it on
 * by prefix to a handler that checks the exact layout. Unknown text gets a nak, and so does a bad
 * layout that reaches its handler; a tag command that fails gets a status digit and 'n'. Injected
 * faults replace or bend the answer along the way.
 */
#include "ReaderModel.h"

#include <algorithm>
#include <cstdio>

namespace {
const std::string kIdentify = "1001";
const std::string kDisconnect = "1000";
const std::string kFieldOff = "F00000";
const std::string kFieldOn = "F00001";
const std::string kInventory = "4C16n";
const std::string kReadPrefix = "4C12";
const std::string kWritePrefix = "5C10";
const std::string kCustomPrefix = "6C1E00";
const std::string kFirmware = "-01 readersim";
constexpr std::size_t kCodeLength = 4;
constexpr std::size_t kConfigLength = 10;
constexpr std::size_t kReadLength = 9;    // 4C12 FF CC n
constexpr std::size_t kWriteLength = 15;  // 5C10 AA n WWWWWWWW
constexpr std::size_t kCustomLength = 12; // 6C1E00 AA PPPP
constexpr int kStartMeasurement = 0x04;
constexpr int kStopMeasurement = 0x08;
constexpr std::size_t kBlockDigits = 8;
constexpr std::size_t kUidDigits = 16;
// Sixteen characters a hostile reader might put where the UID belongs: a terminal title, a spreadsheet
// formula, a screen clear.
const std::string kHostileUid = "\x1b]0;XY\x07=cmd|\x1b[2J";
const std::string kNotHex = "ZZZZZZZZ";

// Returns false for text that is too short, so a caller may test a range before knowing the
// length.
bool isHex(const std::string& text, std::size_t from, std::size_t count) {
    if (from + count > text.size()) {
        return false;
    }
    return text.substr(from, count).find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

// Call only on a range that isHex() accepted: std::stoul throws when it finds no digit.
unsigned hexValue(const std::string& text, std::size_t from, std::size_t count) {
    return static_cast<unsigned>(std::stoul(text.substr(from, count), nullptr, 16));
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isConfiguration(const std::string& command) {
    return command.size() == kConfigLength && (startsWith(command, "10") || startsWith(command, "1c")) &&
           isHex(command, 0, kConfigLength);
}

// Least significant byte first: 0x12345678 with count 4 gives "78563412".
std::string hexBytes(uint64_t value, int count) {
    std::string text;
    char pair[3];
    for (int i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>((value >> (8 * i)) & 0xFF));
        text += pair;
    }
    return text;
}

ReaderAnswer answer(std::string data) {
    return ReaderAnswer{false, std::move(data)};
}

// A failed status drops the payload: NoTag for a block read gives "4C121n".
ReaderAnswer tagAnswer(const std::string& code, TagStatus status, const std::string& payload = {}) {
    std::string data = code.substr(0, kCodeLength);
    data += static_cast<char>(status);
    data += status == TagStatus::Ok ? 'y' : 'n';
    return answer(data + (status == TagStatus::Ok ? payload : std::string()));
}
} // namespace

// Goes by prefix alone for all but the inventory, so a command with a bad length still gets its
// kind.
ReaderModel::TagCommand ReaderModel::tagCommandOf(const std::string& command) {
    if (command == kInventory) {
        return TagCommand::Inventory;
    }
    if (startsWith(command, kReadPrefix)) {
        return TagCommand::Read;
    }
    if (startsWith(command, kWritePrefix)) {
        return TagCommand::Write;
    }
    if (startsWith(command, kCustomPrefix)) {
        return TagCommand::Custom;
    }
    return TagCommand::None;
}

int ReaderModel::readFirstBlock(const std::string& command) {
    if (!startsWith(command, kReadPrefix) || command.size() != kReadLength || !isHex(command, 4, 4)) {
        // Two hex digits give 0 to 255, so -1 cannot be mistaken for a block.
        return -1;
    }
    return static_cast<int>(hexValue(command, 4, 2));
}

ReaderModel::CommandKind ReaderModel::classify(const std::string& command) {
    if (command == kIdentify) {
        return CommandKind::Identify;
    }
    if (startsWith(command, kReadPrefix) || startsWith(command, kWritePrefix) ||
        startsWith(command, kCustomPrefix) || command == kInventory) {
        return CommandKind::Tag;
    }
    return CommandKind::Other;
}

ReaderAnswer ReaderModel::handle(const std::string& command, int64_t nowMs, const ContentFaults& faults) {
    // Time comes first: a measurement that finished before this command must be logged before the
    // command can cut the field.
    tag_.advance(nowMs);
    if (command == kIdentify || command == kDisconnect) {
        // Reset and disconnect both leave the reader idle with its field off.
        fieldOn_ = false;
        tag_.setField(false, nowMs);
        return command == kIdentify ? identify(faults) : answer(command);
    }
    if (isConfiguration(command)) {
        return answer(command);
    }
    if (command == kFieldOff || command == kFieldOn) {
        return switchField(command, command == kFieldOn, nowMs);
    }
    if (classify(command) == CommandKind::Tag) {
        return tagCommand(command, nowMs, faults);
    }
    return ReaderAnswer{true, {}};
}

ReaderAnswer ReaderModel::identify(const ContentFaults& faults) {
    if (!faults.identifyAnswer.empty()) {
        return answer(faults.identifyAnswer);
    }
    return answer((faults.family.empty() ? family_ : faults.family) + kFirmware);
}

ReaderAnswer ReaderModel::switchField(const std::string& command, bool on, int64_t nowMs) {
    fieldOn_ = on;
    tag_.setField(on, nowMs);
    return answer(command + "y");
}

ReaderAnswer ReaderModel::tagCommand(const std::string& command, int64_t nowMs, const ContentFaults& faults) {
    // An injected status returns before the field is touched, so the tag keeps its earlier state
    // and power.
    if (faults.tagStatus != TagStatus::Ok) {
        return tagAnswer(command, faults.tagStatus);
    }
    // The reader switches its field on for every tag command; it stays on until "F00000".
    fieldOn_ = true;
    tag_.setField(true, nowMs);
    if (!tag_.present()) {
        return tagAnswer(command, TagStatus::NoTag);
    }
    if (command == kInventory) {
        return inventory(command, faults.data);
    }
    if (startsWith(command, kReadPrefix)) {
        return readBlocks(command, faults);
    }
    if (startsWith(command, kWritePrefix)) {
        return writeBlock(command, nowMs);
    }
    return customCommand(command, nowMs, faults.data);
}

ReaderAnswer ReaderModel::inventory(const std::string& code, DataFault fault) {
    // One tag found; UID least significant byte first, then DSFID and AFI.
    std::string uid = hexBytes(tag_.uid(), 8);
    if (fault == DataFault::BadUid) {
        uid = kHostileUid.substr(0, kUidDigits);
    } else if (fault == DataFault::ShortUid) {
        // Dropping two digits leaves 14, or seven bytes, so everything behind the UID moves up.
        uid.resize(kUidDigits - 2);
    }
    std::string payload = "01" + uid + hexBytes(tag_.dsfid(), 1) + hexBytes(tag_.afi(), 1);
    return tagAnswer(code, TagStatus::Ok, payload);
}

ReaderAnswer ReaderModel::readBlocks(const std::string& command, const ContentFaults& faults) {
    // A wrong layout is a nak, while a readable request outside the limits below is answered with
    // BadAddress.
    if (command.size() != kReadLength || !isHex(command, 4, 4) || command.back() != 'n') {
        return ReaderAnswer{true, {}};
    }
    int first = static_cast<int>(hexValue(command, 4, 2));
    // The count field holds one less than the number of blocks: "4C12001Fn" asks for 32 blocks
    // from block 0.
    int count = static_cast<int>(hexValue(command, 6, 2)) + 1;
    if (count > kMaxBlocksPerRead || first + count > TagMemory::kBlockCount) {
        return tagAnswer(command, TagStatus::BadAddress);
    }
    int from = first;
    int blocks = count;
    switch (faults.data) {
    case DataFault::Short:
        // A shortBlocks from 0 to count - 1 is used as it is; -1 or a value too large falls back
        // to one block fewer. For a one-block read that leaves an empty payload under an Ok
        // status.
        blocks = faults.shortBlocks >= 0 && faults.shortBlocks < count ? faults.shortBlocks : count - 1;
        break;
    case DataFault::Long:
        ++blocks;
        break;
    case DataFault::WrongBlock:
        from = first + count;
        // The range check above keeps from at or below kBlockCount; a read that ends at the last
        // block leaves 0 blocks and an empty payload.
        blocks = std::max(0, std::min(count, TagMemory::kBlockCount - from));
        break;
    default:
        break;
    }
    std::string payload;
    for (int block = from; block < from + blocks; ++block) {
        // Past the tag's last block a long answer goes on with zeros.
        payload += hexBytes(block < TagMemory::kBlockCount ? tag_.memory().block(block) : 0, 4);
    }
    // count is at least 1 and this fault leaves blocks unchanged, so the payload holds the eight
    // digits replaced at its end.
    if (faults.data == DataFault::BadHex) {
        payload.replace(payload.size() - kBlockDigits, kBlockDigits, kNotHex);
    }
    return tagAnswer(command, TagStatus::Ok, payload);
}

ReaderAnswer ReaderModel::writeBlock(const std::string& command, int64_t nowMs) {
    if (command.size() != kWriteLength || !isHex(command, 4, 2) || command[6] != 'n' ||
        !isHex(command, 7, 8)) {
        return ReaderAnswer{true, {}};
    }
    int block = static_cast<int>(hexValue(command, 4, 2));
    uint32_t word = 0;
    for (int byte = 0; byte < 4; ++byte) {
        // The digits come least significant byte first, as hexBytes() writes them: "78563412"
        // becomes 0x12345678.
        word |= hexValue(command, 7 + 2 * static_cast<std::size_t>(byte), 2) << (8 * byte);
    }
    // The UID bank is locked at the factory; the tag refuses it as any locked block.
    if (tag_.write(block, word, nowMs) == TagWriteResult::Protected) {
        return tagAnswer(command, TagStatus::WriteProtected);
    }
    return tagAnswer(command, TagStatus::Ok);
}

ReaderAnswer ReaderModel::customCommand(const std::string& command, int64_t nowMs, DataFault fault) {
    if (command.size() != kCustomLength || !isHex(command, 6, 6)) {
        return ReaderAnswer{true, {}};
    }
    // The four digits split into maker code and action: "AB04" is maker 0xAB, action 0x04. The two
    // digits before them are checked as hex but not used.
    unsigned parameter = hexValue(command, 8, 4);
    if ((parameter >> 8) != tag_.icMfgCode()) {
        // A custom command for another maker's chip goes unanswered by this tag.
        return tagAnswer(command, TagStatus::NoTag);
    }
    int action = static_cast<int>(parameter & 0xFF);
    if (action == kStartMeasurement) {
        tag_.startMeasurement(nowMs);
    } else if (action == kStopMeasurement) {
        tag_.stopMeasurement(nowMs);
    } else {
        return tagAnswer(command, TagStatus::TagError);
    }
    // Starting a measurement answers "6C1E0y004": header, status, y, a fixed 0 and the action in
    // two digits.
    const std::string result =
        fault == DataFault::BadResult ? kNotHex.substr(0, 2) : hexBytes(static_cast<unsigned>(action), 1);
    return tagAnswer(command, TagStatus::Ok, "0" + result);
}
