/*
 * Turns command-line arguments into a SimOptions value and holds the usage and help texts. The
 * parser walks the arguments once from left to right: plain flags and a bare --tcp are settled in
 * the loop itself, and other options go through a table of handlers that check the following
 * argument and store it. Options that are not given keep the defaults of the struct. The first bad
 * argument ends the parse with an error text and no options.
 */
#include "SimOptions.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace {
constexpr int kMaxPort = 65535;
// The port a network reader's device server listens on; `--tcp` alone uses it.
constexpr int kDefaultTcpPort = 2101;
constexpr long kMaxBaud = 10000000;
constexpr int kMaxLoadMs = 3600000;
constexpr double kMaxClockRate = 1000000.0;
// Limits the magnitude: the sensor options compare the absolute value, so -100 and 100 both pass.
constexpr double kMaxPicofarad = 100.0;

// The whole text must be a number: "23.5" passes, while "23.5C" fails because strtod stops at the
// C. Empty text needs its own test, since strtod then stops at the terminating zero just as it
// does after a full match.
bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

// Accepts decimal text within low and high, both included. Text too large for a long makes strtol
// saturate at the limits of the type, which lie outside the ranges used in this file, so it is
// refused as well.
bool parseInteger(const std::string& text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}

// Splits at the first colon, so "20:0.5" gives 20 and 0.5, while "1:2:3" fails because "2:3" is
// not a number. When the second half is bad, first has already been overwritten.
bool parsePair(const std::string& text, double& first, double& second) {
    std::size_t colon = text.find(':');
    return colon != std::string::npos && parseNumber(text.substr(0, colon), first) &&
           parseNumber(text.substr(colon + 1), second);
}

bool isFamilyCode(const std::string& text) {
    if (text.size() != 3) {
        return false;
    }
    // The characters are taken as unsigned because isupper is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (unsigned char c : text) {
        if (!std::isupper(c)) {
            return false;
        }
    }
    return true;
}
} // namespace

const char* SimOptions::usage() {
    return "usage: readersim [--family RKA|RKB|RKC|<3 letters>] [--link PATH] [--tcp [PORT]] [--image FILE]\n"
           "                 [--tag-type 80|90] [--temp C | --temp-ramp START:PER_MINUTE |\n"
           "                 --temp-noise CENTER:AMPLITUDE] [--x-pf PF] [--y-pf PF] [--min-load-ms MS]\n"
           "                 [--clock-rate N] [--baud N] [--no-tag]\n"
           "                 [--control SOCKET_PATH] [--log FILE] [-h|--help]\n";
}

const char* SimOptions::help() {
    // Static, so the text is built on the first call and the returned pointer stays valid after
    // the function returns.
    static const std::string text =
        std::string(usage()) +
        "\n"
        "A simulated reader with a KTR4820 tag in its field, on a pseudo-terminal (and on TCP at 127.0.0.1\n"
        "with --tcp). It prints \"PTY /dev/pts/N\", then \"READY\"; map a COM name to it, e.g.\n"
        "DRAVLINK_COM3=/tmp/com3 with --link /tmp/com3.\n"
        "\n"
        "  --family CODE            family in the answer to \"1001\" (default RKA)\n"
        "  --link PATH              symlink to the pseudo-terminal, kept across a hangup fault\n"
        "  --tcp [PORT]             also answer on 127.0.0.1:PORT (alone: 2101; 0 picks a free port)\n"
        "  --image FILE             tag memory image to start with (default: a fresh tag)\n"
        "  --tag-type 80|90         chip type; the calibration moves to block 14 or 13\n"
        "  --temp C                 what the tag measures (default 23.5)\n"
        "  --temp-ramp START:PER_MINUTE, --temp-noise CENTER:AMPLITUDE\n"
        "                           a temperature that changes steadily, or wanders around a centre\n"
        "  --x-pf PF, --y-pf PF     what the X and Y sensors measure (default 0)\n"
        "  --min-load-ms MS         field time after the start command needed for a record (default 1000)\n"
        "  --clock-rate N           the tag's clock: simulated minutes per real minute (default 1, 0 stops\n"
        "                           it; \"advance\" moves it on)\n"
        "  --baud N                 send answers no faster than N bit/s\n"
        "  --no-tag                 start with the tag out of the field\n"
        "  --control SOCKET_PATH    Unix socket for control lines, e.g. socat - UNIX-CONNECT:SOCKET_PATH\n"
        "  --log FILE               append every command received, one a line\n"
        "  -h, --help               this text\n"
        "\n"
        "Control lines, on standard input or the control socket; each is answered with one line\n"
        "\"OK ...\" or \"ERR ...\":\n"
        "  temp C | temp ramp START:PER_MINUTE | temp noise CENTER:AMPLITUDE\n"
        "  fault KIND [N]           for the next N commands: silent nak badbcc nobcc nostx cut delay:MS\n"
        "                           hangup notag rfoff badaddr family:XYZ identify:TEXT (%XX: any byte)\n"
        "                           short[:N][@XX] long badhex wrongblock baduid shortuid badresult\n"
        "  advance MINUTES          move the tag's clock on; a logging run logs what falls due\n"
        "  fault clear | field out | field in | load FILE | save FILE | dump | block N [WORD]\n"
        "  block N lock|stuck|free  the tag refuses writes to block N, or acknowledges and ignores them\n"
        "  status | pty | quit\n";
    return text.c_str();
}

std::optional<SimOptions> SimOptions::parse(const std::vector<std::string>& args, std::string& error) {
    SimOptions options;
    // Scratch space shared by the integer handlers; each copies it to its own field only after the
    // range check has passed.
    long integer = 0;
    using Handler = std::function<bool(const std::string&)>;
    // Each handler returns whether the value was acceptable. The form (field = v, true) uses the
    // comma operator to assign and then yield true, and the && before it keeps a refused value out
    // of the field. The handlers hold references to the locals of this call, so they must not
    // outlive it.
    const std::map<std::string, Handler> withValue = {
        {"--family", [&](const std::string& v) { return isFamilyCode(v) && (options.family = v, true); }},
        {"--link", [&](const std::string& v) { return !v.empty() && (options.linkPath = v, true); }},
        {"--tcp",
         [&](const std::string& v) {
             return parseInteger(v, 0, kMaxPort, integer) &&
                    (options.tcpPort = static_cast<int>(integer), true);
         }},
        {"--image", [&](const std::string& v) { return !v.empty() && (options.imagePath = v, true); }},
        {"--tag-type",
         [&](const std::string& v) {
             // The digits are read as hexadecimal, so "80" becomes 0x80, which is 128. Any other
             // text gives 0, the value that otherwise means the image decides, and is therefore
             // refused on the next line.
             options.tagType = v == "80" ? 0x80 : v == "90" ? 0x90 : 0;
             return options.tagType != 0;
         }},
        {"--temp",
         [&](const std::string& v) {
             // The three temperature options share the shape and temperature fields, so the last
             // one given wins: "--temp 20 --temp-ramp 25:0.5" starts a ramp at 25.
             options.temperatureShape = TemperatureShape::Constant;
             return parseNumber(v, options.temperature);
         }},
        {"--temp-ramp",
         [&](const std::string& v) {
             options.temperatureShape = TemperatureShape::Ramp;
             return parsePair(v, options.temperature, options.temperatureSpread);
         }},
        {"--temp-noise",
         [&](const std::string& v) {
             options.temperatureShape = TemperatureShape::Noise;
             return parsePair(v, options.temperature, options.temperatureSpread) &&
                    options.temperatureSpread >= 0;
         }},
        {"--x-pf",
         [&](const std::string& v) {
             return parseNumber(v, options.xPicofarad) && std::fabs(options.xPicofarad) <= kMaxPicofarad;
         }},
        {"--y-pf",
         [&](const std::string& v) {
             return parseNumber(v, options.yPicofarad) && std::fabs(options.yPicofarad) <= kMaxPicofarad;
         }},
        {"--clock-rate",
         [&](const std::string& v) {
             return parseNumber(v, options.clockRate) && options.clockRate >= 0 &&
                    options.clockRate <= kMaxClockRate;
         }},
        {"--min-load-ms",
         [&](const std::string& v) {
             return parseInteger(v, 0, kMaxLoadMs, integer) &&
                    (options.minLoadMs = static_cast<int>(integer), true);
         }},
        {"--baud",
         [&](const std::string& v) {
             return parseInteger(v, 1, kMaxBaud, integer) && (options.baud = integer, true);
         }},
        {"--control", [&](const std::string& v) { return !v.empty() && (options.controlPath = v, true); }},
        {"--log", [&](const std::string& v) { return !v.empty() && (options.logPath = v, true); }},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--no-tag") {
            options.noTag = true;
            continue;
        }
        // Parsing goes on after a help request, so a bad argument later on the line still makes
        // the whole parse fail.
        if (name == "--help" || name == "-h") {
            options.showHelp = true;
            continue;
        }
        // The port is optional, so this test has to come before the table lookup. "--tcp --no-tag"
        // takes the default port and leaves --no-tag for the next round, while "--tcp 0" falls
        // through to the handler.
        if (name == "--tcp" && (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)) {
            options.tcpPort = kDefaultTcpPort;
            continue;
        }
        auto handler = withValue.find(name);
        if (handler == withValue.end()) {
            error = "unknown option " + name;
            return std::nullopt;
        }
        // The index is tested first, so the handler is not called when the option is the last
        // argument.
        if (i + 1 >= args.size() || !handler->second(args[i + 1])) {
            error = "bad or missing value for " + name;
            return std::nullopt;
        }
        // Steps over the value just used, so that the loop does not read it as an option name.
        ++i;
    }
    return options;
}
