#include "FaultPlan.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {
constexpr std::size_t kFamilyLength = 3;
constexpr std::size_t kMaxAnswerLength = 64;
constexpr int kMaxDelayMs = 600000;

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
        const int high = at + 2 < text.size() ? hexDigit(text[at + 1]) : -1;
        const int low = at + 2 < text.size() ? hexDigit(text[at + 2]) : -1;
        if (high < 0 || low < 0) {
            return {};
        }
        answer += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return answer.size() <= kMaxAnswerLength ? answer : std::string();
}

bool parseDelay(const std::string& text, int& ms) {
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
    Fault fault{Kind::Silent, kind, count, 0, {}};
    std::string head = kind.substr(0, kind.find(':'));
    std::string argument =
        kind.find(':') == std::string::npos ? std::string() : kind.substr(kind.find(':') + 1);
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
    } else {
        error = "unknown fault " + kind;
        return false;
    }
    faults_.push_back(fault);
    return true;
}

bool FaultPlan::appliesTo(Kind fault, ReaderModel::CommandKind command) {
    switch (fault) {
    case Kind::NoTag:
    case Kind::RfOff:
    case Kind::BadAddr:
        return command == ReaderModel::CommandKind::Tag;
    case Kind::Family:
    case Kind::Identify:
        return command == ReaderModel::CommandKind::Identify;
    default:
        return true;
    }
}

void FaultPlan::apply(const Fault& fault, Effect& effect) {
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
    }
}

FaultPlan::Effect FaultPlan::take(ReaderModel::CommandKind kind) {
    Effect effect;
    for (Fault& fault : faults_) {
        if (appliesTo(fault.kind, kind)) {
            apply(fault, effect);
            --fault.remaining;
        }
    }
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
        text += (text.empty() ? "" : " ") + fault.name + "x" + std::to_string(fault.remaining);
    }
    return text;
}
