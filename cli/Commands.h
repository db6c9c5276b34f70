#pragma once

#include "Output.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line chose, shared by every subcommand.
struct GlobalOptions {
    std::string port;               // the first --port; empty: scan COM1 to COM9
    std::vector<std::string> ports; // every --port, in order: measure and inventory --watch take several
    bool json = false;
    bool verbose = false;
};

struct DeviceConfigOptions {
    std::string hardwareAddress;
    std::string address; // "DHCP" switches the device server to DHCP
    std::string gateway;
    std::string mask;
};

// "console": the reader commands to send, or typed at a prompt (interactive: standard input is a
// terminal and no command was given); every console line also appended to the log file when named.
struct ConsoleOptions {
    std::vector<std::string> commands;
    std::string logPath;
    bool interactive = false;
};

// What "read" prints: the report (the default in text), the samples as CSV or JSON Lines (the default
// with --json), or nothing but the tag image file.
struct ReadOptions {
    bool report = false;
    bool csv = false;
    std::string imagePath;
    bool overwrite = false;
    bool bom = false; // the CSV begins with a UTF-8 byte-order mark
};

// --publish and its companions, on `measure` and `inventory --watch`.
struct PublishOptions {
    std::string url; // empty: no publishing
    std::string caFile;
    std::string credentialsFile;
};

struct InventoryOptions {
    double watchSeconds = 0; // 0: once
    PublishOptions publish;
};

struct MeasureOptions {
    double loadSeconds = 3.0; // the window's default load time
    double everySeconds = 0;  // from one start command to the next
    int count = 1;            // 0: until interrupted
    std::string store;        // empty: the window's measurement history
    bool noStore = false;
    std::string session; // empty: a session of the run's own
    PublishOptions publish;
};

// "setup": only what is given changes. Texts are checked by the command, ranges against the tag.
struct SetupOptions {
    std::optional<std::string> start; // "now" or ISO 8601
    std::optional<long> delay;
    std::optional<long> interval;
    std::optional<double> high;
    std::optional<double> low;
    std::optional<std::string> log; // temperature[,x][,y]
    std::optional<std::string> xMode;
    std::optional<std::string> yMode;
    bool outband = false;
    bool continuous = false;
    std::optional<std::string> interrupt; // AREA[,TIMER[,AVERAGE]] or off
    std::optional<long> average;
    std::optional<std::string> xLimits; // LOW,HIGH
    std::optional<std::string> yLimits;
    bool startLogging = false;
    bool dryRun = false;
};

// "history": the measurement history's sessions, or its records as CSV / JSON Lines.
struct HistoryOptions {
    std::string store;                // empty: the window's measurement history
    std::string session;              // a session's number or name; empty: every session
    std::optional<std::string> since; // ISO 8601, checked by ParseHistoryTime at parsing
    std::optional<std::string> until;
    bool bom = false; // the CSV begins with a UTF-8 byte-order mark
};

// ISO 8601 date, or date and time with an optional zone (local time without one), as Unix time; none when
// the text is not such a time.
std::optional<int64_t> ParseHistoryTime(const std::string& text);

// Each subcommand returns the process's exit code (ExitCode.h).
int RunScan(const GlobalOptions& options, Output& output);
int RunDevices(Output& output);
int RunDeviceConfig(const DeviceConfigOptions& config, Output& output);
int RunConsole(const GlobalOptions& options, const ConsoleOptions& console, Output& output);
int RunRead(const GlobalOptions& options, const ReadOptions& read, Output& output);
int RunInventory(const GlobalOptions& options, const InventoryOptions& inventory, Output& output);
int RunConfigure(const GlobalOptions& options, Output& output);
int RunMeasure(const GlobalOptions& options, const MeasureOptions& measure, Output& output);
int RunSetup(const GlobalOptions& options, const SetupOptions& setup, Output& output);
int RunHistoryList(const GlobalOptions& options, const HistoryOptions& history, Output& output);
int RunHistoryExport(const GlobalOptions& options, const HistoryOptions& history, Output& output);

// The library's fixed-width forms: an IPv4 address "192.168.1.10" as "192.168.001.010", a hardware
// address "00:11:22:aa:bb:cc" (or with '.' or '-') as "000.017.034.170.187.204". Empty when the text is
// not such an address.
std::string LibraryIpv4(const std::string& text);
std::string LibraryHardwareAddress(const std::string& text);
