/*
 * Holds a list of pending faults, each with the number of commands it still has to act on. add()
 * turns a fault's text into an entry; take() tests each entry against a command, merges the
 * matching ones into one Effect, counts them down and drops those used up. List order decides
 * conflicts: the first wire fault and the first data fault win, a later tag status or
 * identification text replaces an earlier one, and delays add up.
 */
#include "FaultPlan.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {
constexpr std::size_t kFamilyLength = 3;
constexpr std::size_t kMaxAnswerLength = 64;
constexpr int kMaxDelayMs = 600000;
constexpr std::size_t kBlockDigits = 2;

bool isHexText(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

// Gives 0 to 15, or -1 for a character that is no hex digit: 'b' is raised to 'B' and gives 11.
int hexDigit(char c) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper >= '0' && upper <= '9') {
        return upper - '0';
    }
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// The answer text of an "identify:" fault: printable characters, %XX for any other byte (an escape
// sequence, a blank), so that a test can play a reader that sends control bytes. Empty when malformed.
std::string parseAnswer(const std::string& text) {
    std::string answer;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            if (!std::isprint(static_cast<unsigned char>(text[at]))) {
                return {};
            }
            answer += text[at];
            continue;
        }
        // An escape needs two characters after the '%', or it counts as malformed. "%1B" gives 1 *
        // 16 + 11 = 27, one byte.
        const int high = at + 2 < text.size() ? hexDigit(text[at + 1]) : -1;
        const int low = at + 2 < text.size() ? hexDigit(text[at + 2]) : -1;
        if (high < 0 || low < 0) {
            return {};
        }
        answer += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step then passes the '%'.
        at += 2;
    }
    // The limit counts decoded bytes, so "%1B" counts as one. A longer answer is refused, not
    // shortened.
    return answer.size() <= kMaxAnswerLength ? answer : std::string();
}

bool parseDelay(const std::string& text, int& ms) {
    // At most six digits get through, so stoi can't overflow or throw: "600000" is accepted,
    // "600001" fails the limit below.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    ms = std::stoi(text);
    return ms <= kMaxDelayMs;
}
} // namespace

bool FaultPlan::add(const std::string& kind, int count, std::string& error) {
    static const std::map<std::string, Kind> simple = {
        {"silent", Kind::Silent},   {"nak", Kind::Nak},     {"badbcc", Kind::BadBcc},
        {"nobcc", Kind::NoBcc},     {"nostx", Kind::NoStx}, {"cut", Kind::Cut},
        {"hangup", Kind::HangUp},   {"notag", Kind::NoTag}, {"rfoff", Kind::RfOff},
        {"badaddr", Kind::BadAddr},
    };
    // Silent is just a starting value that each accepted branch replaces. The name keeps the full
    // text for describe().
    Fault fault{Kind::Silent, kind, count, 0, {}};
    // Cut at the first colon: "delay:250" gives "delay" and "250". Later colons stay in the
    // argument, so an identification answer may contain them.
    std::string head = kind.substr(0, kind.find(':'));
    std::string argument =
        kind.find(':') == std::string::npos ? std::string() : kind.substr(kind.find(':') + 1);
    // Compares the whole text, not the head, so "nak:1" is not taken for "nak".
    if (auto found = simple.find(kind); found != simple.end()) {
        fault.kind = found->second;
    } else if (head == "delay" && parseDelay(argument, fault.delayMs)) {
        fault.kind = Kind::Delay;
    } else if (head == "family" && argument.size() == kFamilyLength &&
               std::all_of(argument.begin(), argument.end(),
                           [](unsigned char c) { return std::isprint(c); })) {
        fault.kind = Kind::Family;
        fault.family = argument;
    } else if (head == "identify" && !parseAnswer(argument).empty()) {
        fault.kind = Kind::Identify;
        fault.family = parseAnswer(argument);
    } else if (parseData(kind, fault)) {
        fault.kind = Kind::Data;
    } else {
        error = "unknown fault " + kind;
        return false;
    }
    // Adding a kind twice makes two entries that act on the same command: two "delay:100" give 200
    // ms once, not 100 ms twice.
    faults_.push_back(fault);
    return true;
}

// short, short:N, long, badhex, wrongblock (each with an optional @XX), baduid, shortuid, badresult.
bool FaultPlan::parseData(const std::string& kind, Fault& fault) {
    static const std::map<std::string, DataFault> reads = {
        {"short", DataFault::Short},
        {"long", DataFault::Long},
        {"badhex", DataFault::BadHex},
        {"wrongblock", DataFault::WrongBlock},
    };
    static const std::map<std::string, DataFault> others = {
        {"baduid", DataFault::BadUid},
        {"shortuid", DataFault::ShortUid},
        {"badresult", DataFault::BadResult},
    };
    // These take neither a block nor a count, so the whole text must match.
    if (auto found = others.find(kind); found != others.end()) {
        fault.data = found->second;
        return true;
    }
    // Suffixes come off from the right, the block first. "short:2@0A" sets firstBlock to 10 and
    // leaves "short:2", which then sets shortBlocks to 2 and leaves "short" for the table.
    std::string name = kind;
    const std::size_t at = name.find('@');
    if (at != std::string::npos) {
        const std::string block = name.substr(at + 1);
        // Exactly two hex digits keep the block within 0 to 255 and stoi from throwing.
        if (block.size() != kBlockDigits || !isHexText(block)) {
            return false;
        }
        fault.firstBlock = std::stoi(block, nullptr, 16);
        name.resize(at);
    }
    const std::size_t colon = name.find(':');
    if (colon != std::string::npos) {
        const std::string blocks = name.substr(colon + 1);
        name.resize(colon);
        // Only "short" takes a count, of one or two digits, so 0 to 99.
        if (name != "short" || blocks.empty() || blocks.size() > 2 ||
            blocks.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        fault.shortBlocks = std::stoi(blocks);
    }
    const auto found = reads.find(name);
    if (found == reads.end()) {
        return false;
    }
    fault.data = found->second;
    return true;
}

bool FaultPlan::appliesTo(const Fault& fault, ReaderModel::CommandKind command, const std::string& text) {
    if (fault.kind == Kind::Data) {
        switch (fault.data) {
        case DataFault::BadUid:
        case DataFault::ShortUid:
            return ReaderModel::tagCommandOf(text) == ReaderModel::TagCommand::Inventory;
        case DataFault::BadResult:
            return ReaderModel::tagCommandOf(text) == ReaderModel::TagCommand::Custom;
        default: {
            const int first = ReaderModel::readFirstBlock(text);
            // A negative first block means the command is not a block read. A fault without @XX
            // has -1 and fits any read.
            return first >= 0 && (fault.firstBlock < 0 || fault.firstBlock == first);
        }
        }
    }
    switch (fault.kind) {
    case Kind::NoTag:
    case Kind::RfOff:
    case Kind::BadAddr:
        return command == ReaderModel::CommandKind::Tag;
    case Kind::Family:
    case Kind::Identify:
        return command == ReaderModel::CommandKind::Identify;
    // Data faults have returned above, so what gets here are the line faults, which fit every
    // command.
    default:
        return true;
    }
}

void FaultPlan::apply(const Fault& fault, Effect& effect) {
    // Only the first wire fault in the list shapes the answer, since one frame can't be broken in
    // two of these ways. Later ones have no effect on this command but are still counted down by
    // take().
    auto setWire = [&effect](WireFault wire) {
        if (effect.wire == WireFault::Normal) {
            effect.wire = wire;
        }
    };
    switch (fault.kind) {
    case Kind::Silent:
        effect.silent = true;
        break;
    case Kind::HangUp:
        effect.hangUp = true;
        break;
    case Kind::Delay:
        effect.delayMs += fault.delayMs;
        break;
    case Kind::Nak:
        setWire(WireFault::Nak);
        break;
    case Kind::BadBcc:
        setWire(WireFault::BadChecksum);
        break;
    case Kind::NoBcc:
        setWire(WireFault::NoChecksum);
        break;
    case Kind::NoStx:
        setWire(WireFault::NoStx);
        break;
    case Kind::Cut:
        setWire(WireFault::Cut);
        break;
    case Kind::NoTag:
        effect.content.tagStatus = TagStatus::NoTag;
        break;
    case Kind::RfOff:
        effect.content.tagStatus = TagStatus::RfOff;
        break;
    case Kind::BadAddr:
        effect.content.tagStatus = TagStatus::BadAddress;
        break;
    case Kind::Family:
        effect.content.family = fault.family;
        break;
    case Kind::Identify:
        effect.content.identifyAnswer = fault.family;
        break;
    case Kind::Data:
        // The first data fault wins, and its block count is taken along with it so the two always
        // belong together.
        if (effect.content.data == DataFault::None) {
            effect.content.data = fault.data;
            effect.content.shortBlocks = fault.shortBlocks;
        }
        break;
    }
}

FaultPlan::Effect FaultPlan::take(ReaderModel::CommandKind kind) {
    // Data faults are judged by the command text, which is empty here.
    return take(kind, std::string());
}

FaultPlan::Effect FaultPlan::take(ReaderModel::CommandKind kind, const std::string& command) {
    Effect effect;
    for (Fault& fault : faults_) {
        if (appliesTo(fault, kind, command)) {
            apply(fault, effect);
            // Every match is used up, even one that another overrides: with "nak" for 2 commands
            // ahead of "cut" for 1, the first command gets the nak and the cut is gone.
            --fault.remaining;
        }
    }
    // Done after the loop, since erasing inside it would invalidate its iterators. remove_if keeps
    // the order of the rest, on which precedence depends.
    faults_.erase(
        std::remove_if(faults_.begin(), faults_.end(), [](const Fault& f) { return f.remaining <= 0; }),
        faults_.end());
    return effect;
}

std::string FaultPlan::describe() const {
    if (faults_.empty()) {
        return "none";
    }
    std::string text;
    for (const Fault& fault : faults_) {
        // Shows what is left, not what was asked for: "nakx2 delay:250x1".
        text += (text.empty() ? "" : " ") + fault.name + "x" + std::to_string(fault.remaining);
    }
    return text;
}
