// tempmon-cli: the tag operations of tempmon from the command line, for scripts and long runs.
#include "Commands.h"
#include "ExitCode.h"
#include "Help.h"
#include "Interrupt.h"
#include "MeasurementStore.h"
#include "TempmonVersion.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>

#include <fcntl.h>
#ifdef _WIN32
#include "win/ConsoleText.h"

#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr double kLongestPeriodSeconds = 86400.0; // --every and --watch: one day

// fds 0 to 2 that are closed at start are opened on /dev/null before anything opens a file: else the
// serial port could become standard output and the results would go down the reader's line. Sets
// outputClosed when standard output was closed (the run still fails at its first result); false when
// /dev/null cannot be had.
bool OpenClosedStandardStreams(bool& outputClosed) {
    outputClosed = false;
#ifdef _WIN32
    // A Windows program's handles are its own: no serial port can become its standard output.
    return true;
#else
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor: this one, as the ones below it are open by now.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            return false;
        }
        outputClosed = outputClosed || fd == STDOUT_FILENO;
    }
    return true;
#endif
}

// A finite number within [min, max]: CLI11's own range checks let nan and inf through, and a number of
// seconds past about 24 days overflows the milliseconds of the waits.
CLI::Validator NumberWithin(double min, double max, const char* unit, bool whole = false) {
    auto check = [min, max, unit, whole](std::string& text) -> std::string {
        const char* begin = text.c_str();
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(begin, &end);
        if (end != begin && *end == '\0' && errno == 0 && std::isfinite(value) && value >= min &&
            value <= max && (!whole || value == std::floor(value))) {
            return std::string();
        }
        char range[96];
        std::snprintf(range, sizeof range, "%.10g to %.10g", min, max);
        return std::string("give a ") + (whole ? "whole " : "") + "number of " + unit + " from " + range +
               ", not \"" + text + "\"";
    };
    return CLI::Validator(check, "", "");
}

// A finite number, for values whose range is checked later.
const CLI::Validator kFinite(
    [](std::string& text) {
        const char* begin = text.c_str();
        char* end = nullptr;
        const double value = std::strtod(begin, &end);
        return end != begin && *end == '\0' && std::isfinite(value)
                   ? std::string()
                   : "give a finite number, not \"" + text + "\"";
    },
    "", "");

// A name that names something: an empty path would quietly mean the default or nothing.
const CLI::Validator kNotEmpty(
    [](std::string& text) {
        return text.empty() ? std::string("an empty name names nothing") : std::string();
    },
    "", "");

// The subcommand the arguments went deepest into: the program itself when none.
const CLI::App& DeepestParsed(const CLI::App& app) {
    const CLI::App* at = &app;
    while (!at->get_subcommands().empty()) {
        at = at->get_subcommands().front();
    }
    return *at;
}

std::string Unknown(const UnknownWord& unknown) {
    const bool top = unknown.command->get_parent() == nullptr;
    std::string text = unknown.option ? "unknown option '" + unknown.word + "'"
                                      : "'" + unknown.word + "' is not a subcommand" +
                                            (top ? std::string() : " of " + unknown.command->get_name());
    if (!unknown.nearest.empty()) {
        return text + "; did you mean '" + unknown.nearest + "'?";
    }
    if (unknown.option) {
        return text + " (tempmon-cli help " + (top ? std::string() : unknown.command->get_name() + " ") +
               "lists the options)";
    }
    return text + " (tempmon-cli help lists them)";
}

// The parser's words where they are less plain than ours.
std::string ParseErrorText(const CLI::App& command, const std::string& what) {
    static const std::regex kMissingValue("(\\S+): 1 required (\\S+) missing");
    if (std::smatch match; std::regex_match(what, match, kMissingValue)) {
        return match[1].str() + " needs a value: " + match[2].str();
    }
    if (what == "A subcommand is required") {
        std::string names;
        for (const CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; })) {
            names += (names.empty() ? "" : ", ") + sub->get_name();
        }
        return "give a subcommand: " + names;
    }
    return what;
}

// The first port name that the list holds twice (letter case aside, as the library compares names); empty
// when each is there once.
std::string NamedTwice(const std::vector<std::string>& ports) {
    std::set<std::string> seen;
    for (const std::string& port : ports) {
        std::string key = port;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!seen.insert(key).second) {
            return port;
        }
    }
    return {};
}

// --json anywhere among the options, also after the word the parser stopped at: a script that asked for
// JSON Lines gets its error record whatever the order of the words. "--" ends the options.
bool JsonAsked(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") {
            return false;
        }
        if (arg == "--json") {
            return true;
        }
    }
    return false;
}

// A closed standard output counts as failed from the start: the run fails at its first result.
void NoteClosedOutput(Output& output, bool outputClosed) {
    if (outputClosed) {
        output.SetWriteFailed(EBADF);
    }
}

// The usage line and the reason on standard error; with --json also the error record on standard output,
// as every other failure writes it. The exit code stays 2 even when that record cannot be written.
int UsageError(const CLI::App& command, const std::string& message, bool json, bool outputClosed) {
    if (!json) {
        std::fprintf(stderr, "%s\ntempmon-cli: %s\n", UsageLine(command).c_str(), message.c_str());
        return kExitUsage;
    }
    std::fprintf(stderr, "%s\n", UsageLine(command).c_str());
    Output output(true);
    NoteClosedOutput(output, outputClosed);
    output.Fail(kExitUsage, message);
    output.Close();
    return kExitUsage;
}

int PrintHelp(const std::string& text, bool outputClosed) {
    Output output(false);
    NoteClosedOutput(output, outputClosed);
    output.Block("help", {}, text);
    return output.Close();
}

} // namespace

int main(int argc, char** argv) {
    bool outputClosed = false;
    if (!OpenClosedStandardStreams(outputClosed)) {
        std::fprintf(stderr, "tempmon-cli: cannot open /dev/null for a closed standard stream\n");
        return kExitFailure;
    }
#ifdef _WIN32
    // The same bytes as on Linux: a line ends with "\n" on a console, in a pipe and in a file alike.
    _setmode(_fileno(stdout), _O_BINARY);
    UseUtf8Console();
#endif

    CLI::App app{"the KTR4820 tag operations of tempmon from the command line", "tempmon-cli"};
    app.require_subcommand(1);
    app.fallthrough(); // the global options may also follow the subcommand
    app.set_version_flag("--version", "tempmon-cli " TEMPMON_VERSION);

    GlobalOptions options;
    app.add_option("-p,--port", options.ports,
                   "COM name, device path or network reader address (default: scan COM1 to COM9); "
                   "measure and inventory --watch take it once for each reader")
        ->check(kNotEmpty)
        ->allow_extra_args(false);
    app.add_flag("--json", options.json, "one JSON object a line");
    app.add_flag("-v,--verbose", options.verbose, "every line of the reader console on standard error");

    CLI::App* scan = app.add_subcommand("scan", "find the reader and print its port and name");

    CLI::App* devices = app.add_subcommand("devices", "search the network for device servers");

    DeviceConfigOptions config;
    bool dhcp = false;
    CLI::App* deviceConfig =
        app.add_subcommand("device-config", "give a device server a fixed address or switch it to DHCP");
    deviceConfig->add_option("--hardware-address", config.hardwareAddress, "e.g. 00:11:22:aa:bb:cc")
        ->required();
    CLI::Option* dhcpFlag = deviceConfig->add_flag(
        "--dhcp", dhcp, "switch to DHCP instead (password from DRAVLINK_DEVICE_PASSWORD)");
    CLI::Option* address = deviceConfig->add_option("--address", config.address,
                                                    "fixed IPv4 address (with --gateway and --mask)");
    CLI::Option* gateway = deviceConfig->add_option("--gateway", config.gateway, "gateway address");
    CLI::Option* mask = deviceConfig->add_option("--mask", config.mask, "subnet mask");
    address->excludes(dhcpFlag)->needs(gateway)->needs(mask);
    gateway->needs(address);
    mask->needs(address);
    dhcpFlag->excludes(address);

    ConsoleOptions consoleOptions;
    CLI::App* console =
        app.add_subcommand("console", "send reader commands and see every console line of the session");
    console->add_option("commands", consoleOptions.commands,
                        "reader commands to send after connecting, e.g. 4C16n; without them on a terminal: "
                        "a prompt for them, with line editing and history, until Ctrl-D or quit");
    console->add_option("--log", consoleOptions.logPath, "append every console line with its time to FILE")
        ->type_name("FILE")
        ->check(kNotEmpty);

    InventoryOptions inventoryOptions;
    CLI::App* inventory = app.add_subcommand("inventory", "UID, AFI and DSFID of the tag in the field");
    inventory
        ->add_option("--watch", inventoryOptions.watchSeconds,
                     "one inventory every SECONDS (0.1 to 86400) until Ctrl-C")
        ->check(NumberWithin(0.1, kLongestPeriodSeconds, "seconds"));

    auto addPublishOptions = [](CLI::App* command, PublishOptions& publish) {
        command->add_option("--publish", publish.url,
                            "publish to an MQTT broker: mqtt://HOST[:PORT][/PREFIX] or mqtts://...");
        command->add_option("--mqtt-ca", publish.caFile, "CA certificates for mqtts (default: the system's)");
        command->add_option("--mqtt-credentials", publish.credentialsFile,
                            "file with user=NAME and password=SECRET (default: TEMPMON_MQTT_USER and "
                            "TEMPMON_MQTT_PASSWORD)");
    };
    addPublishOptions(inventory, inventoryOptions.publish);

    CLI::App* configure =
        app.add_subcommand("configure", "Configure Tag: prepare the tag for batteryless measurement");

    MeasureOptions measureOptions;
    CLI::App* measure = app.add_subcommand("measure", "batteryless measurement, once or as a series");
    measure
        ->add_option("--load", measureOptions.loadSeconds,
                     "seconds the field powers the tag, 0.1 to 3600 (default 3)")
        ->check(NumberWithin(0.1, 3600.0, "seconds"));
    measure
        ->add_option("--every", measureOptions.everySeconds,
                     "a series: seconds from one start to the next, 0.1 to 86400")
        ->check(NumberWithin(0.1, kLongestPeriodSeconds, "seconds"));
    CLI::Option* countOption = measure
                                   ->add_option("--count", measureOptions.count,
                                                "measurements (default 1; with --every: until Ctrl-C)")
                                   ->check(NumberWithin(1, 2147483647.0, "measurements", true));
    measure
        ->add_option("--store", measureOptions.store, "measurement database (default: the window's history)")
        ->check(kNotEmpty);
    CLI::Option* noStoreFlag =
        measure->add_flag("--no-store", measureOptions.noStore, "do not store the measurements");
    measure
        ->add_option("--session", measureOptions.session,
                     "store into the session of this name (made by the first measurement when new)")
        ->check(CLI::Validator(
            [](std::string& name) {
                const std::string problem = MeasurementStore::SessionNameProblem(name);
                return problem.empty() ? std::string() : "not a session name: " + problem;
            },
            "NAME"))
        ->excludes(noStoreFlag);
    addPublishOptions(measure, measureOptions.publish);

    ReadOptions readOptions;
    CLI::App* read =
        app.add_subcommand("read", "Get Monitor Results: the report, the samples or the tag image");
    CLI::Option* reportFlag =
        read->add_flag("--report", readOptions.report, "the monitor results report (default)");
    CLI::Option* csvFlag = read->add_flag("--csv", readOptions.csv, "the samples as CSV");
    CLI::Option* imageOption = read->add_option("--image", readOptions.imagePath,
                                                "write the tag's memory image (readersim --image) to FILE")
                                   ->check(kNotEmpty);
    read->add_flag("--overwrite", readOptions.overwrite, "let --image replace an existing file");
    read->add_flag("--bom", readOptions.bom, "begin the CSV with a UTF-8 byte-order mark (for spreadsheets)")
        ->needs(csvFlag);
    reportFlag->excludes(csvFlag)->excludes(imageOption);
    csvFlag->excludes(imageOption);

    // setup: the logging setup, changed where an option is given; the values are checked against the tag.
    SetupOptions setupOptions;
    CLI::App* setup =
        app.add_subcommand("setup", "set the tag up for a logging run: start, interval, limits");
    const auto setText = [](std::optional<std::string>& field) {
        return [&field](const std::string& value) { field = value; };
    };
    const auto setLong = [](std::optional<long>& field) {
        return [&field](const long& value) { field = value; };
    };
    const auto setDouble = [](std::optional<double>& field) {
        return [&field](const double& value) { field = value; };
    };
    setup->add_option_function<std::string>(
        "--start", setText(setupOptions.start),
        "start date: now or ISO 8601 (local time unless a zone is given)");
    setup->add_option_function<long>("--delay", setLong(setupOptions.delay), "minutes to the first sample");
    setup->add_option_function<long>("--interval", setLong(setupOptions.interval), "minutes between samples");
    // Their range depends on the tag and is checked once its setup is read; nan and inf never fit.
    setup->add_option_function<double>("--high", setDouble(setupOptions.high), "high temperature limit, °C")
        ->check(kFinite);
    setup->add_option_function<double>("--low", setDouble(setupOptions.low), "low temperature limit, °C")
        ->check(kFinite);
    setup->add_option_function<std::string>("--log", setText(setupOptions.log),
                                            "what is logged: temperature[,x][,y]");
    setup->add_option_function<std::string>("--x-mode", setText(setupOptions.xMode),
                                            "X sensor: differential|single");
    setup->add_option_function<std::string>("--y-mode", setText(setupOptions.yMode),
                                            "Y sensor: differential|single");
    CLI::Option* outbandFlag =
        setup->add_flag("--outband", setupOptions.outband, "log only the samples outside the limits");
    setup->add_flag("--continuous", setupOptions.continuous, "log every sample")->excludes(outbandFlag);
    setup->add_option_function<std::string>("--interrupt", setText(setupOptions.interrupt),
                                            "interrupt mode: AREA[,TIMER[,AVERAGE]], or off");
    setup->add_option_function<long>("--average", setLong(setupOptions.average),
                                     "averaging exponent (2^EXP)");
    setup->add_option_function<std::string>("--x-limits", setText(setupOptions.xLimits),
                                            "X sensor limits LOW,HIGH in pF");
    setup->add_option_function<std::string>("--y-limits", setText(setupOptions.yLimits),
                                            "Y sensor limits LOW,HIGH in pF");
    setup->add_flag("--start-logging", setupOptions.startLogging, "start a new logging run (STARTMON)");
    setup->add_flag("--dry-run", setupOptions.dryRun, "show the setup before and after and write nothing");

    // history: list the sessions of the measurement history, or export its records (streamed).
    HistoryOptions historyOptions;
    CLI::App* history = app.add_subcommand("history", "the measurement history: its sessions or its records");
    history->require_subcommand(1);
    history->fallthrough();
    history->add_option("--store", historyOptions.store,
                        "measurement database (default: the window's history)");
    CLI::App* historyList =
        history->add_subcommand("list", "sessions: id, start, count, first and last time, "
                                        "readers, tags, program, port, reader, name");
    historyList->fallthrough();
    CLI::App* historyExport =
        history->add_subcommand("export", "the records as the window's CSV (JSON Lines with --json)");
    historyExport->fallthrough();
    historyExport
        ->add_option("--session", historyOptions.session,
                     "only this session, by its number or its name (digits alone are its number)")
        ->type_name("ID|NAME")
        ->check(CLI::Validator(
            [](std::string& text) {
                const std::string problem = MeasurementStore::SessionNameProblem(text);
                return problem.empty() ? std::string() : "not a session number or name: " + problem;
            },
            "ID|NAME"));
    historyExport->add_flag("--bom", historyOptions.bom,
                            "begin the CSV with a UTF-8 byte-order mark (for spreadsheets)");
    const CLI::Validator isoTime(
        [](std::string& text) {
            return ParseHistoryTime(text) ? std::string() : "not an ISO 8601 time: " + text;
        },
        "ISO 8601");
    const auto setHistoryTime = [](std::optional<std::string>& field) {
        return [&field](const std::string& value) { field = value; };
    };
    historyExport
        ->add_option_function<std::string>("--since", setHistoryTime(historyOptions.since),
                                           "records from this time on (ISO 8601)")
        ->check(isoTime);
    historyExport
        ->add_option_function<std::string>("--until", setHistoryTime(historyOptions.until),
                                           "records up to this time (ISO 8601)")
        ->check(isoTime);

    std::vector<std::string> helpTopic;
    CLI::App* help = app.add_subcommand("help", "this help, or the help of the subcommand named");
    help->add_option("subcommand", helpTopic, "e.g. measure, or history export");

    // The value each option takes, by what it is; the help shows these names.
    NameValues(app, {{"--port", "NAME"},         {"--hardware-address", "MAC"},
                     {"--address", "IP"},        {"--gateway", "IP"},
                     {"--mask", "MASK"},         {"commands", "COMMAND"},
                     {"--watch", "SECONDS"},     {"--publish", "URL"},
                     {"--mqtt-ca", "FILE"},      {"--mqtt-credentials", "FILE"},
                     {"--load", "SECONDS"},      {"--every", "SECONDS"},
                     {"--count", "N"},           {"--store", "FILE"},
                     {"--image", "FILE"},        {"--start", "TIME"},
                     {"--delay", "MINUTES"},     {"--interval", "MINUTES"},
                     {"--high", "CELSIUS"},      {"--low", "CELSIUS"},
                     {"--log", "WHAT"}, // setup's; console's is named where it is made
                     {"--x-mode", "MODE"},       {"--y-mode", "MODE"},
                     {"--interrupt", "SETUP"},   {"--average", "EXP"},
                     {"--x-limits", "LOW,HIGH"}, {"--y-limits", "LOW,HIGH"},
                     {"--session", "NAME"},      {"--since", "TIME"},
                     {"--until", "TIME"},        {"subcommand", "SUBCOMMAND"}});

    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const bool jsonAsked = JsonAsked(args);
    const auto usageError = [&](const CLI::App& command, const std::string& message) {
        return UsageError(command, message, jsonAsked, outputClosed);
    };
    try {
        app.parse(argc, argv);
        if (*deviceConfig && !dhcp && config.address.empty()) {
            throw CLI::ValidationError("device-config", "give --dhcp or --address, --gateway and --mask");
        }
    } catch (const CLI::CallForHelp&) {
        return PrintHelp(HelpText(DeepestParsed(app)), outputClosed);
    } catch (const CLI::CallForVersion& e) {
        Output text(false);
        NoteClosedOutput(text, outputClosed);
        text.Record("version", {}, e.what());
        return text.Close();
    } catch (const CLI::ParseError& e) {
        // A word that names nothing where it stands is named with what it may have meant, before what
        // the parser made of it.
        if (const UnknownWord unknown = FindUnknownWord(app, args); !unknown.word.empty()) {
            return usageError(*unknown.command, Unknown(unknown));
        }
        return usageError(DeepestParsed(app), ParseErrorText(DeepestParsed(app), e.what()));
    }

    if (options.ports.size() > 1) {
        // Several readers at once: only the series run one thread for each.
        const bool several = *measure || (*inventory && inventoryOptions.watchSeconds > 0);
        if (!several) {
            return usageError(DeepestParsed(app), "--port: only measure and inventory --watch take more "
                                                  "than one reader");
        }
        if (const std::string twice = NamedTwice(options.ports); !twice.empty()) {
            return usageError(DeepestParsed(app), "--port: " + twice + " is given twice");
        }
        if (!measureOptions.session.empty()) {
            return usageError(DeepestParsed(app), "--session names the session of one reader: it takes "
                                                  "one --port");
        }
    }
    options.port = options.ports.empty() ? std::string() : options.ports.front();

    if (*help) {
        UnknownWord unknown;
        const CLI::App* named = CommandNamed(app, helpTopic, unknown);
        if (named == nullptr) {
            return usageError(*help, Unknown(unknown));
        }
        return PrintHelp(HelpText(*named), outputClosed);
    }

    InstallInterruptHandler();
    Output output(options.json);
    NoteClosedOutput(output, outputClosed);
    const int code = [&]() {
        if (*scan) {
            return RunScan(options, output);
        }
        if (*devices) {
            return RunDevices(output);
        }
        if (*deviceConfig) {
            if (dhcp) {
                config.address = "DHCP";
            }
            return RunDeviceConfig(config, output);
        }
        if (*console) {
#ifndef _WIN32
            consoleOptions.interactive = consoleOptions.commands.empty() && ::isatty(STDIN_FILENO) == 1;
#endif
            return RunConsole(options, consoleOptions, output);
        }
        if (*inventory) {
            return RunInventory(options, inventoryOptions, output);
        }
        if (*configure) {
            return RunConfigure(options, output);
        }
        if (*measure) {
            if (measureOptions.everySeconds > 0 && countOption->count() == 0) {
                measureOptions.count = 0;
            }
            return RunMeasure(options, measureOptions, output);
        }
        if (*read) {
            return RunRead(options, readOptions, output);
        }
        if (*setup) {
            return RunSetup(options, setupOptions, output);
        }
        if (*historyList) {
            return RunHistoryList(options, historyOptions, output);
        }
        if (*historyExport) {
            return RunHistoryExport(options, historyOptions, output);
        }
        return static_cast<int>(kExitUsage);
    }();
    // The results count only when they reached standard output; a failure that came first keeps its code.
    const int closed = output.Close();
    return code != kExitOk ? code : closed;
}
