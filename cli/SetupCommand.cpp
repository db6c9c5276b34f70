// "setup": reads the tag's logging setup, changes what the options name, and writes the blocks that change,
// each read back; or, with --dry-run, shows what it would write.
#include "Commands.h"

#include "ExitCode.h"
#include "Interrupt.h"
#include "IsoTime.h"
#include "Session.h"
#include "TagSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <tuple>

namespace {

constexpr int64_t kSecondsPerMinute = 60;
// The largest uint32_t, the type of startupDate, held as a double so that minutes can be compared
// with it before they are cast.
constexpr double kMaxMinutes = 4294967295.0;

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ',')) {
        parts.push_back(part);
    }
    // getline yields no part after a last comma, so the empty one is added here: "1,2," gives
    // three parts and is refused as a pair. Empty text gives no parts at all.
    if (!text.empty() && text.back() == ',') {
        parts.emplace_back();
    }
    return parts;
}

// The whole text has to be the number: 12x stops at the x. Empty text needs its own test, as end
// then already points at the terminator. A number too large for long comes back as the limit of
// long, which the callers clamp.
bool ParseInteger(const std::string& text, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0';
}

bool ParseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // isfinite refuses inf and nan, which strtod accepts, and 1e999, which overflows to infinity.
    return !text.empty() && *end == '\0' && std::isfinite(value);
}

bool ParsePair(const std::string& text, double& low, double& high) {
    const std::vector<std::string> parts = Split(text);
    return parts.size() == 2 && ParseNumber(parts[0], low) && ParseNumber(parts[1], high);
}

std::string StartText(uint32_t minutes) {
    // Widened before the multiplication: the largest value, 4294967295 minutes, is 257698037700
    // seconds and would wrap in 32 bits.
    return IsoTime::Local(static_cast<int64_t>(minutes) * kSecondsPerMinute);
}

std::string LoggedList(const TagSetup& s) {
    std::string list;
    for (const auto& [on, name] : {std::pair{s.tempEnable, "temperature"}, std::pair{s.xSensorEnable, "x"},
                                   std::pair{s.ySensorEnable, "y"}}) {
        if (on) {
            list += (list.empty() ? "" : ",") + std::string(name);
        }
    }
    return list.empty() ? "nothing" : list;
}

// From a braced list the JSON library makes an object when each element is a pair beginning with a
// string, else an array, so the limits become [low, high]. With nothing logged, "log" is an empty
// array.
nlohmann::json SetupJson(const TagSetup& s) {
    nlohmann::json logged = nlohmann::json::array();
    if (s.tempEnable) {
        logged.push_back("temperature");
    }
    if (s.xSensorEnable) {
        logged.push_back("x");
    }
    if (s.ySensorEnable) {
        logged.push_back("y");
    }
    return {{"start", StartText(s.startupDate)},
            {"start_minutes", s.startupDate},
            {"delay_min", s.startupTime},
            {"interval_min", s.monInterval},
            {"temp_limit_high_c", s.tempLimitHigh},
            {"temp_limit_low_c", s.tempLimitLow},
            {"log", logged},
            {"logging_mode", s.outbandMode ? "outband" : "continuous"},
            {"x_mode", s.xDifferential ? "differential" : "single"},
            {"y_mode", s.yDifferential ? "differential" : "single"},
            {"x_limits_pf", {s.xLimitLow, s.xLimitHigh}},
            {"y_limits_pf", {s.yLimitLow, s.yLimitHigh}},
            {"interrupt",
             {{"enabled", s.interruptMode},
              {"area", s.interruptArea},
              {"timer", s.interruptTimer},
              {"average", s.interruptAverage}}},
            {"average_exponent", s.averageExponent},
            {"logging_started", s.startLogging}};
}

std::string SetupText(const char* title, const TagSetup& s) {
    char text[1024];
    // The strings from StartText and LoggedList live until this call ends, so their c_str pointers
    // stay valid for it. Text beyond 1023 characters would be cut off.
    std::snprintf(text, sizeof text,
                  "%s\n"
                  "  start          %s\n"
                  "  delay          %d min\n"
                  "  interval       %d min\n"
                  "  limits         high %.2f \u00b0C, low %.2f \u00b0C\n"
                  "  logged         %s, %s\n"
                  "  X sensor       %s, limits %.3f to %.3f pF\n"
                  "  Y sensor       %s, limits %.3f to %.3f pF\n"
                  "  interrupt      %s, area %d, timer %d, averaging %d\n"
                  "  averaging      2^%d\n"
                  "  logging        %s",
                  title, StartText(s.startupDate).c_str(), s.startupTime, s.monInterval, s.tempLimitHigh,
                  s.tempLimitLow, LoggedList(s).c_str(), s.outbandMode ? "outband" : "continuous",
                  s.xDifferential ? "differential" : "single ended", s.xLimitLow, s.xLimitHigh,
                  s.yDifferential ? "differential" : "single ended", s.yLimitLow, s.yLimitHigh,
                  s.interruptMode ? "on" : "off", s.interruptArea, s.interruptTimer, s.interruptAverage,
                  s.averageExponent, s.startLogging ? "started" : "stopped");
    return text;
}

nlohmann::json WritesJson(const std::vector<TagSetupBlockWrite>& writes) {
    nlohmann::json list = nlohmann::json::array();
    char before[16];
    char after[16];
    for (const TagSetupBlockWrite& write : writes) {
        // Eight digits with leading zeros, so 0x1F reads 0000001F. The list copies the text, so
        // both buffers can be used again.
        std::snprintf(before, sizeof before, "%08X", static_cast<unsigned>(write.before));
        std::snprintf(after, sizeof after, "%08X", static_cast<unsigned>(write.after));
        list.push_back({{"block", write.block}, {"before", before}, {"after", after}});
    }
    return list;
}

std::string BlocksText(const std::vector<TagSetupBlockWrite>& writes) {
    std::string text;
    for (const TagSetupBlockWrite& write : writes) {
        text += (text.empty() ? "" : ", ") + std::to_string(write.block);
    }
    return text.empty() ? "none" : text;
}

// The options' changes to a setup; false with the reason when an option's text is not a value at all.
bool ApplyOptions(const SetupOptions& o, TagSetup& s, std::string& error) {
    // An option that was not given leaves its field as it was, so the result builds on what s held
    // before. When false is returned, s may be partly changed and has to be dropped.
    if (o.start) {
        int64_t seconds = 0;
        if (!TagSetupCodec::ParseStartText(*o.start, std::time(nullptr), seconds)) {
            error = "--start " + *o.start +
                    ": give now or an ISO 8601 date, e.g. 2026-03-02T08:00 or 2026-03-02T08:00+01:00";
            return false;
        }
        // Rounds down, so 119 seconds is minute 1, and -30 seconds becomes -1 and is refused,
        // where a cast would make it minute 0. The range test has to come before the cast to
        // uint32_t, which is undefined for a double outside that range.
        const double minutes = std::floor(static_cast<double>(seconds) / kSecondsPerMinute);
        if (minutes < 0 || minutes > kMaxMinutes) {
            error = "--start " + *o.start + " is outside the allowed range " + StartText(0) + " to " +
                    StartText(static_cast<uint32_t>(kMaxMinutes));
            return false;
        }
        s.startupDate = static_cast<uint32_t>(minutes);
    }
    if (o.delay) {
        // Clamped before narrowing: where long has 64 bits, 4294967301 would become 5 as an int
        // and pass for a real delay. It becomes 1048576 instead, and a negative number -1, for
        // TagSetupCodec::Validate to judge.
        s.startupTime = static_cast<int>(std::clamp<long>(*o.delay, -1, 1L << 20));
    }
    if (o.interval) {
        s.monInterval = static_cast<int>(std::clamp<long>(*o.interval, -1, 1L << 20));
    }
    if (o.high) {
        s.tempLimitHigh = *o.high;
    }
    if (o.low) {
        s.tempLimitLow = *o.low;
    }
    if (o.log) {
        // The list replaces what was logged and does not add to it: x alone turns temperature and
        // y off. A name given twice changes nothing; a blank after a comma counts as part of the
        // name and is refused.
        s.tempEnable = s.xSensorEnable = s.ySensorEnable = false;
        for (const std::string& part : Split(*o.log)) {
            if (part == "temperature") {
                s.tempEnable = true;
            } else if (part == "x") {
                s.xSensorEnable = true;
            } else if (part == "y") {
                s.ySensorEnable = true;
            } else {
                error = "--log " + *o.log + ": give temperature, x and y, separated by commas";
                return false;
            }
        }
    }
    // The tuples hold pointers, so one loop checks both sensors' options and writes straight into
    // the fields of s.
    for (const auto& [mode, flag, name] : {std::tuple{&o.xMode, &s.xDifferential, "--x-mode"},
                                           std::tuple{&o.yMode, &s.yDifferential, "--y-mode"}}) {
        if (*mode) {
            if (**mode != "differential" && **mode != "single") {
                error = std::string(name) + " " + **mode + ": give differential or single";
                return false;
            }
            *flag = **mode == "differential";
        }
    }
    if (o.outband) {
        s.outbandMode = true;
    }
    // Applied after outband, so continuous wins when both are set.
    if (o.continuous) {
        s.outbandMode = false;
    }
    if (o.interrupt) {
        if (*o.interrupt == "off") {
            // Area, timer and average keep their values; just the mode is switched.
            s.interruptMode = false;
        } else {
            const std::vector<std::string> parts = Split(*o.interrupt);
            // Starts from the present values, so that parts left out keep them: with timer 5 and
            // average 2 in the setup, "3" gives 3, 5, 2. An empty part, as in "3,,1", is refused,
            // not skipped.
            long values[3] = {s.interruptArea, s.interruptTimer, s.interruptAverage};
            bool ok = !parts.empty() && parts.size() <= 3;
            for (size_t i = 0; ok && i < parts.size(); ++i) {
                ok = ParseInteger(parts[i], values[i]);
            }
            if (!ok) {
                error = "--interrupt " + *o.interrupt + ": give AREA[,TIMER[,AVERAGE]] or off";
                return false;
            }
            s.interruptMode = true;
            s.interruptArea = static_cast<int>(std::clamp<long>(values[0], -1, 1L << 20));
            s.interruptTimer = static_cast<int>(std::clamp<long>(values[1], -1, 1L << 20));
            s.interruptAverage = static_cast<int>(std::clamp<long>(values[2], -1, 1L << 20));
        }
    }
    if (o.average) {
        s.averageExponent = static_cast<int>(std::clamp<long>(*o.average, -1, 1L << 20));
    }
    for (const auto& [limits, low, high, name] :
         {std::tuple{&o.xLimits, &s.xLimitLow, &s.xLimitHigh, "--x-limits"},
          std::tuple{&o.yLimits, &s.yLimitLow, &s.yLimitHigh, "--y-limits"}}) {
        if (*limits && !ParsePair(**limits, *low, *high)) {
            error = std::string(name) + " " + **limits + ": give LOW,HIGH in pF";
            return false;
        }
    }
    // This option can just switch logging on; without it the setup keeps the state it had.
    if (o.startLogging) {
        s.startLogging = true;
    }
    return true;
}

} // namespace

int RunSetup(const GlobalOptions& options, const SetupOptions& setupOptions, Output& output) {
    // Values that are not values at all are refused before the reader is touched.
    TagSetup probe;
    std::string error;
    // A text is refused for what the option says, not for what the tag holds, so a trial on a
    // default setup finds the errors early.
    if (!ApplyOptions(setupOptions, probe, error)) {
        return output.Fail(kExitUsage, "setup: " + error);
    }
    Session session(output, options.verbose ? ConsoleMode::Stderr : ConsoleMode::Off);
    if (const int code = session.Connect(options.port); code != kExitOk) {
        return code;
    }
    TagSetupOperation operation(session.reader());
    TagSetupBanks banks;
    if (!operation.Read(banks, error)) {
        if (Interrupted()) {
            return InterruptExitCode(); // cut short, not a tag that did not answer
        }
        return session.FailTagOperation(error, session.reader().LinkStatus(), LinkStatusText());
    }
    const TagSetup before = TagSetupCodec::Decode(banks);
    TagSetup wanted = before;
    // Applied to a copy of the tag's setup, so fields without an option keep the tag's values. The
    // result is not tested, as the same options passed the trial above; a start of "now" is taken
    // afresh here.
    ApplyOptions(setupOptions, wanted, error);
    // Validation gets the merged setup, so a new value is judged together with those that stay,
    // and a refusal comes before the first write.
    if (const std::string refused = TagSetupCodec::Validate(banks, wanted); !refused.empty()) {
        return output.Fail(kExitUsage, "setup: " + refused + "; nothing written");
    }
    if (setupOptions.dryRun) {
        const auto planned = TagSetupCodec::Plan(banks, wanted);
        // The planned writes are laid over a copy of the raw words and decoded again, so the
        // preview shows what those words would mean, not the values as typed.
        TagSetupBanks after = banks;
        for (const TagSetupBlockWrite& write : planned) {
            if (write.block == TagSetupCodec::kStartDateBlock) {
                after.startupDateWord = write.after;
            } else {
                // The start date has a word of its own; any other block is counted from the bank's
                // first one, so block kMonregFirstBlock + 2 is words[2].
                after.monregBank.words[write.block - TagLayout::kMonregFirstBlock] = write.after;
            }
        }
        output.Block("setup",
                     {{"port", session.port()},
                      {"dry_run", true},
                      {"before", SetupJson(before)},
                      {"after", SetupJson(TagSetupCodec::Decode(after))},
                      {"blocks_written", nlohmann::json::array()},
                      {"blocks_to_write", WritesJson(planned)}},
                     SetupText("Setup on the tag:", before) + "\n" +
                         SetupText("Setup after the change:", TagSetupCodec::Decode(after)) +
                         "\nBlocks that would be written: " + BlocksText(planned) +
                         " (dry run: nothing written)\n");
        return kExitOk;
    }
    std::vector<TagSetupBlockWrite> written;
    // A failure after a signal is left to the check below, which ends with the interrupt's exit
    // code. Both reports list the written blocks, as the tag may hold part of the change.
    if (!operation.Apply(banks, wanted, written, error) && !Interrupted()) {
        return output.Fail(kExitReaderError, "setup: " + error,
                           {{"port", session.port()},
                            {"block", operation.FailedBlock()},
                            {"blocks_written", WritesJson(written)}});
    }
    TagSetupBanks readBack;
    // Asked even when Apply succeeded: a signal during the last write still ends the run here,
    // before the read back.
    if (Interrupted()) {
        return output.Fail(InterruptExitCode(), "setup: interrupted; blocks written: " + BlocksText(written),
                           {{"port", session.port()}, {"blocks_written", WritesJson(written)}});
    }
    if (!operation.Read(readBack, error)) {
        return session.FailTagOperation(error, session.reader().LinkStatus(), LinkStatusText());
    }
    const TagSetup after = TagSetupCodec::Decode(readBack);
    output.Block("setup",
                 {{"port", session.port()},
                  {"dry_run", false},
                  {"before", SetupJson(before)},
                  {"after", SetupJson(after)},
                  {"blocks_written", WritesJson(written)}},
                 SetupText("Setup read back from the tag:", after) +
                     "\nBlocks written: " + BlocksText(written) + "\n");
    return kExitOk;
}
