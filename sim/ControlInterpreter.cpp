/*
 * Splits a control line into words and hands the second and third to the handler for the first,
 * which reads or changes the simulated device. Each line first advances the tag to the caller's
 * time, so handlers work on a tag that has caught up. Missing words arrive as empty strings, which
 * the handlers use to tell the forms of a command apart. Each reply begins with OK or ERR.
 */
#include "ControlInterpreter.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {
constexpr long kMaxFaultCount = 1000000;
constexpr long kMaxAdvanceMinutes = 10000000; // about 19 years

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string word; in >> word;) {
        result.push_back(word);
    }
    return result;
}

// The whole text must be a number: strtod stops at the first character it can't use, so "21x"
// leaves end at the x and fails. Empty text needs its own test because end would then point at the
// terminator. The value is written even when the result is false.
bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

// Splits at the first colon, so "20:0.5" gives 20 and 0.5, while a second colon stays in the
// second part and makes it fail.
bool parsePair(const std::string& text, double& first, double& second) {
    std::size_t colon = text.find(':');
    return colon != std::string::npos && parseNumber(text.substr(0, colon), first) &&
           parseNumber(text.substr(colon + 1), second);
}

// Pads to eight upper-case digits: 0x1A becomes "0000001A".
std::string hexWord(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(word));
    return text;
}
} // namespace

std::string ControlInterpreter::execute(const std::string& line, int64_t nowMs) {
    std::vector<std::string> w = words(line);
    // Guarantees that w[1] and w[2] exist, and gives an empty line an empty verb that ends as an
    // unknown command. It must come before the reference to w[0] is taken, since growing the
    // vector can move its strings.
    w.resize(std::max<std::size_t>(w.size(), 3));
    const std::string& verb = w[0];
    // Runs for every line, unknown ones included, and before a handler changes the temperature,
    // the field or the memory.
    device_.tag().advance(nowMs);
    if (verb == "temp") {
        return temperature(w[1], w[2], nowMs);
    }
    if (verb == "advance") {
        return advance(w[1], w[2], nowMs);
    }
    if (verb == "fault") {
        return fault(w[1], w[2]);
    }
    if (verb == "field") {
        return field(w[1], nowMs);
    }
    if (verb == "load") {
        return load(w[1]);
    }
    if (verb == "save") {
        return save(w[1]);
    }
    if (verb == "dump") {
        return dump();
    }
    if (verb == "block") {
        return block(w[1], w[2]);
    }
    if (verb == "status") {
        return status();
    }
    if (verb == "quit") {
        // Only raises the flag; the caller still gets the reply and asks quitRequested()
        // afterwards.
        quit_ = true;
        return "OK quit";
    }
    return "ERR unknown command: " + line;
}

std::string ControlInterpreter::temperature(const std::string& shape, const std::string& value,
                                            int64_t nowMs) {
    // The constant form has its number in shape: "temp 21.5" arrives as shape "21.5" with an empty
    // value. A ramp also needs the tag's own clock reading as its start, so "ramp 20:0.5" begins
    // at 20 now. A noise with a negative amplitude falls through to the usage reply.
    double first = 0.0;
    double second = 0.0;
    if (shape == "ramp" && parsePair(value, first, second)) {
        device_.setTemperature(TemperatureSource::ramp(first, second, device_.tag().clockMs(nowMs)));
    } else if (shape == "noise" && parsePair(value, first, second) && second >= 0) {
        device_.setTemperature(TemperatureSource::noise(first, second));
    } else if (value.empty() && parseNumber(shape, first)) {
        device_.setTemperature(TemperatureSource::constant(first));
    } else {
        return "ERR temp C | temp ramp START:PER_MINUTE | temp noise CENTER:AMPLITUDE";
    }
    return "OK temp " + device_.temperature().describe();
}

std::string ControlInterpreter::fault(const std::string& kind, const std::string& count) {
    if (kind == "clear") {
        device_.faults().clear();
        return "OK fault clear";
    }
    // Without a count the fault acts once.
    long n = 1;
    if (!count.empty()) {
        char* end = nullptr;
        n = std::strtol(count.c_str(), &end, 10);
        // Refuses trailing text such as "5x". A number too large for long comes back clamped and
        // is still above the limit, and the limit makes the later cast to int fit.
        if (*end != '\0' || n < 1 || n > kMaxFaultCount) {
            return "ERR fault count must be a positive number";
        }
    }
    std::string error;
    // An empty kind never reaches add(), so the reply needs a text of its own for that case.
    if (kind.empty() || !device_.faults().add(kind, static_cast<int>(n), error)) {
        return "ERR " + (kind.empty() ? std::string("fault needs a kind") : error);
    }
    return "OK fault " + device_.faults().describe();
}

std::string ControlInterpreter::field(const std::string& where, int64_t nowMs) {
    if (where != "in" && where != "out") {
        return "ERR field in|out";
    }
    device_.tag().setPresent(where == "in", nowMs);
    return "OK field " + where;
}

std::string ControlInterpreter::load(const std::string& path) {
    std::string error;
    if (path.empty() || !device_.tag().memory().loadFile(path, error)) {
        return "ERR " + (path.empty() ? std::string("load needs a file") : error);
    }
    device_.tag().dropRun(); // a run belongs to the memory it was started in
    return "OK load " + path;
}

std::string ControlInterpreter::save(const std::string& path) {
    std::string error;
    if (path.empty() || !device_.tag().memory().saveFile(path, error)) {
        return "ERR " + (path.empty() ? std::string("save needs a file") : error);
    }
    return "OK save " + path;
}

std::string ControlInterpreter::dump() const {
    // The image text on one line: its lines joined by "; ".
    std::string text = device_.tag().memory().imageText();
    std::string joined;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        joined += (joined.empty() ? "" : "; ") + line;
    }
    return "OK " + joined;
}

std::string ControlInterpreter::advance(const std::string& minutes, const std::string& extra, int64_t nowMs) {
    char* end = nullptr;
    long n = std::strtol(minutes.c_str(), &end, 10);
    // An extra word is refused here, not ignored. Zero minutes is accepted.
    if (minutes.empty() || *end != '\0' || n < 0 || n > kMaxAdvanceMinutes || !extra.empty()) {
        return "ERR advance MINUTES (0 to " + std::to_string(kMaxAdvanceMinutes) + ")";
    }
    // n has been checked against both limits, so the clock is never asked to go back.
    device_.tag().advanceClock(n, nowMs);
    return "OK advance " + std::to_string(n) + " logging " + (device_.tag().logging() ? "yes" : "no") +
           " monCounter " + std::to_string(device_.tag().memory().block(SensorTag::kMonStatusBlock) & 0xFF);
}

// The second word picks the form: lock, stuck or free sets the block's lock state, other text is
// taken as a new value, and no word just reads the block.
std::string ControlInterpreter::block(const std::string& number, const std::string& word) {
    std::string image = number + " " + word;
    char* end = nullptr;
    long n = std::strtol(number.c_str(), &end, 10);
    // The range check must come before the casts and block accesses below, which use n as it is.
    if (number.empty() || *end != '\0' || n < 0 || n >= TagMemory::kBlockCount) {
        return "ERR block number 0-255";
    }
    if (word == "lock" || word == "stuck" || word == "free") {
        device_.tag().setBlockLock(static_cast<int>(n), word == "lock"    ? BlockLock::Locked
                                                        : word == "stuck" ? BlockLock::Stuck
                                                                          : BlockLock::None);
        return "OK block " + number + " " + word;
    }
    if (!word.empty()) {
        // The word is parsed into a scratch memory first, so a malformed one leaves the tag's
        // memory as it was. Then only the one block is copied over.
        TagMemory single;
        std::string error;
        if (!single.parseImage(image, error)) {
            return "ERR block word must be 8 hex digits";
        }
        device_.tag().memory().setBlock(static_cast<int>(n), single.block(static_cast<int>(n)));
    }
    // Read back from the tag after a write, so the reply shows what its memory now holds.
    return "OK " + hexWord(device_.tag().memory().block(static_cast<int>(n)));
}

// Changes nothing itself, but execute() has already advanced the tag, so the state shown is that
// of the call's time.
std::string ControlInterpreter::status() const {
    return std::string("OK tag ") + (device_.tag().present() ? "in" : "out") + " powered " +
           (device_.tag().powered() ? "yes" : "no") + " temp " + device_.temperature().describe() +
           " faults " + device_.faults().describe();
}
