// tempmon-cli: the tag operations of tempmon from the command line, for scripts and long runs.
#include "Commands.h"
#include "ExitCode.h"
#include "Interrupt.h"
#include "TempmonVersion.h"

#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    CLI::App app{"The KTR4820 tag operations of tempmon from the command line.", "tempmon-cli"};
    app.require_subcommand(1);
    app.fallthrough(); // the global options may also follow the subcommand
    app.set_version_flag("--version", "tempmon-cli " TEMPMON_VERSION);

    GlobalOptions options;
    app.add_option("-p,--port", options.port,
                   "COM name, device path or network reader address (default: scan COM1 to COM9)");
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
    CLI::Option* dhcpFlag =
        deviceConfig->add_flag("--dhcp", dhcp, "switch to DHCP (password from DRAVLINK_DEVICE_PASSWORD)");
    CLI::Option* address = deviceConfig->add_option("--address", config.address, "fixed IPv4 address");
    CLI::Option* gateway = deviceConfig->add_option("--gateway", config.gateway, "gateway address");
    CLI::Option* mask = deviceConfig->add_option("--mask", config.mask, "subnet mask");
    address->excludes(dhcpFlag)->needs(gateway)->needs(mask);
    gateway->needs(address);
    mask->needs(address);
    dhcpFlag->excludes(address);

    std::vector<std::string> commands;
    CLI::App* console = app.add_subcommand("console", "connect and print every console line of the session");
    console->add_option("commands", commands, "reader commands to send after connecting, e.g. 4C16n");

    InventoryOptions inventoryOptions;
    CLI::App* inventory = app.add_subcommand("inventory", "UID, AFI and DSFID of the tag in the field");
    inventory
        ->add_option("--watch", inventoryOptions.watchSeconds, "one inventory every SECONDS until Ctrl-C")
        ->check(CLI::PositiveNumber);

    CLI::App* configure =
        app.add_subcommand("configure", "Configure Tag: prepare the tag for batteryless measurement");

    MeasureOptions measureOptions;
    CLI::App* measure = app.add_subcommand("measure", "batteryless measurement, once or as a series");
    measure->add_option("--load", measureOptions.loadSeconds, "seconds the field powers the tag (default 3)")
        ->check(CLI::Range(0.1, 3600.0));
    measure->add_option("--every", measureOptions.everySeconds, "seconds from one start to the next")
        ->check(CLI::PositiveNumber);
    CLI::Option* countOption =
        measure->add_option("--count", measureOptions.count, "measurements (with --every: until Ctrl-C)")
            ->check(CLI::PositiveNumber);
    measure->add_option("--store", measureOptions.store,
                        "measurement database (default: the window's history)");
    measure->add_flag("--no-store", measureOptions.noStore, "do not store the measurements");

    ReadOptions readOptions;
    CLI::App* read =
        app.add_subcommand("read", "Get Monitor Results: the report, the samples or the tag image");
    CLI::Option* reportFlag =
        read->add_flag("--report", readOptions.report, "the monitor results report (default)");
    CLI::Option* csvFlag = read->add_flag("--csv", readOptions.csv, "the samples as CSV");
    CLI::Option* imageOption = read->add_option("--image", readOptions.imagePath,
                                                "write the tag's memory image (readersim --image) to FILE");
    read->add_flag("--overwrite", readOptions.overwrite, "let --image replace an existing file");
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
    setup->add_option_function<double>("--high", setDouble(setupOptions.high), "high temperature limit, °C");
    setup->add_option_function<double>("--low", setDouble(setupOptions.low), "low temperature limit, °C");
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
                                        "readers, tags");
    historyList->fallthrough();
    CLI::App* historyExport =
        history->add_subcommand("export", "the records as the window's CSV (JSON Lines with --json)");
    historyExport->fallthrough();
    historyExport->add_option("--session", historyOptions.session, "only this session")
        ->check(CLI::PositiveNumber);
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

    try {
        app.parse(argc, argv);
        if (*deviceConfig && !dhcp && config.address.empty()) {
            throw CLI::ValidationError("device-config", "give --dhcp or --address, --gateway and --mask");
        }
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return kExitOk;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr,
                     "usage: tempmon-cli [--port NAME] [--json] [-v] "
                     "scan|inventory|configure|measure|read|console|devices|device-config [OPTIONS]\n");
        std::fprintf(stderr, "tempmon-cli: %s\n", e.what());
        return kExitUsage;
    }

    InstallInterruptHandler();
    Output output(options.json);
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
        return RunConsole(options, commands, output);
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
    return kExitUsage;
}
