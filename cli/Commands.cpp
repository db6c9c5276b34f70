#include "Commands.h"

#include "ExitCode.h"
#include "Interrupt.h"
#include "IsoTime.h"
#include "MonitorReadout.h"
#include "MonitorResults.h"
#include "MonitorSamples.h"
#include "OutputFile.h"
#include "SamplesCsv.h"
#include "Session.h"
#include "ShownText.h"
#include "TagImage.h"
#include "dravlink.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

ConsoleMode ConsoleFor(const GlobalOptions& options) {
    return options.verbose ? ConsoleMode::Stderr : ConsoleMode::Off;
}

// Groups of numbers separated by one of the separators, each within 0..limit in the given base.
bool ReadGroups(const std::string& text, size_t count, int base, const char* separators,
                std::vector<unsigned>& groups) {
    groups.clear();
    std::string digits;
    auto flush = [&]() {
        if (digits.empty() || digits.size() > 3) {
            return false;
        }
        const unsigned long value = std::stoul(digits, nullptr, base);
        if (value > 255) {
            return false;
        }
        groups.push_back(static_cast<unsigned>(value));
        digits.clear();
        return true;
    };
    for (char c : text) {
        if (std::strchr(separators, c) != nullptr) {
            if (!flush()) {
                return false;
            }
        } else if (base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                              : std::isdigit(static_cast<unsigned char>(c)) != 0) {
            digits += c;
        } else {
            return false;
        }
    }
    return flush() && groups.size() == count;
}

std::string ThreeDigitGroups(const std::vector<unsigned>& groups) {
    std::string text;
    for (unsigned group : groups) {
        char part[5];
        std::snprintf(part, sizeof part, "%03u", group);
        text += (text.empty() ? "" : ".") + std::string(part);
    }
    return text;
}

// Shows the readout's status lines as progress and keeps the report; remembers the library's status and
// text of the last exchange whenever the readout shows a line, so that a failure's line keeps them from
// before the readout switches the field off.
class ReadoutCollector : public ResultsReadoutView {
public:
    ReadoutCollector(CReader& reader, Output& output) : m_reader(reader), m_output(output) {}

    void SetGaugeRange(int range) override { m_range = range; }
    void SetGauge(int position) override { m_position = position; }
    void ReplaceText(const char* text) override {
        m_status = text;
        m_failedStatus = m_reader.LinkStatus();
        m_failedText = LinkStatusText();
        m_failedMalformed = m_reader.AnswerMalformed();
        m_output.Progress("[" + std::to_string(m_position) + "/" + std::to_string(m_range) + "] " +
                          ReaderTextAsUtf8(text));
    }
    void ClearText() override { m_report.clear(); }
    void AppendText(const std::string& text) override { m_report += text; }
    void ResetMonitorData() override {}

    const std::string& report() const { return m_report; }
    const std::string& status() const { return m_status; }
    int failedStatus() const { return m_failedStatus; }
    const std::string& failedText() const { return m_failedText; }
    bool failedMalformed() const { return m_failedMalformed; }

private:
    CReader& m_reader;
    Output& m_output;
    std::string m_report;
    std::string m_status;
    int m_failedStatus = 0;
    std::string m_failedText;
    bool m_failedMalformed = false;
    int m_range = 0;
    int m_position = 0;
};

} // namespace

std::string LibraryIpv4(const std::string& text) {
    std::vector<unsigned> groups;
    return ReadGroups(text, 4, 10, ".", groups) ? ThreeDigitGroups(groups) : std::string();
}

std::string LibraryHardwareAddress(const std::string& text) {
    std::vector<unsigned> groups;
    return ReadGroups(text, 6, 16, ":.-", groups) ? ThreeDigitGroups(groups) : std::string();
}

int RunScan(const GlobalOptions& options, Output& output) {
    Session session(output, ConsoleFor(options));
    if (const int code = session.Connect(options.port); code != kExitOk) {
        return code;
    }
    const std::string name = session.readerName();
    output.Record("reader", {{"port", session.port()}, {"reader", name}}, session.port() + ": " + name);
    return kExitOk;
}

int RunDevices(Output& output) {
    char list[sizeof deviceList + 1] = {};
    int count = 0;
    const int status = showDeviceListVB(list, &count);
    if (status == 108) {
        return output.Fail(kExitNoReader, "no network device answered the search",
                           {{"status", status}, {"status_text", LinkStatusText()}});
    }
    if (status != 0) {
        return output.Fail(kExitReaderError,
                           "device search failed: " + std::to_string(status) + " " + LinkStatusText(),
                           {{"status", status}, {"status_text", LinkStatusText()}});
    }
    std::istringstream entries(list);
    for (std::string entry; std::getline(entries, entry);) {
        const size_t tab = entry.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        // The library drops the leading zeros of the listed address.
        char address[16] = {};
        std::snprintf(address, sizeof address, "%s", entry.substr(0, tab).c_str());
        setIp(address, 0);
        // Both come from the devices' answers.
        const std::string shownAddress = ReaderTextAsUtf8(address);
        const std::string hardware = ReaderTextAsUtf8(entry.substr(tab + 1));
        output.Record("device", {{"address", shownAddress}, {"hardware_address", hardware}},
                      shownAddress + "\t" + hardware);
    }
    return kExitOk;
}

int RunDeviceConfig(const DeviceConfigOptions& config, Output& output) {
    std::string hardware = LibraryHardwareAddress(config.hardwareAddress);
    const bool dhcp = config.address == "DHCP" || config.address == "dhcp";
    std::string address = dhcp ? std::string("DHCP") : LibraryIpv4(config.address);
    std::string gateway = dhcp ? std::string("000.000.000.000") : LibraryIpv4(config.gateway);
    std::string mask = dhcp ? std::string("000.000.000.000") : LibraryIpv4(config.mask);
    if (hardware.empty() || address.empty() || gateway.empty() || mask.empty()) {
        return output.Fail(kExitUsage,
                           "device-config: give --hardware-address as 00:11:22:aa:bb:cc and --dhcp, "
                           "or --address, --gateway and --mask as IPv4 addresses");
    }
    const int status = setDeviceIP(address.data(), hardware.data(), gateway.data(), mask.data());
    if (status != 0) {
        std::string message =
            "device configuration failed: " + std::to_string(status) + " " + LinkStatusText();
        if (dhcp && status == 107) {
            message += " (the DHCP switch needs DRAVLINK_DEVICE_PASSWORD)";
        }
        return output.Fail(kExitReaderError, message,
                           {{"status", status}, {"status_text", LinkStatusText()}});
    }
    const std::string shown = dhcp ? std::string("dhcp") : config.address;
    output.Record("device_config", {{"hardware_address", config.hardwareAddress}, {"address", shown}},
                  config.hardwareAddress + ": " + shown);
    return kExitOk;
}

namespace {

// One sample with the names of the samples CSV's columns; what the monitor mode does not log is null, and
// so is the time where the tag's sample times are not set (sample_time_note says why).
nlohmann::json SampleFields(const MonitorSample& sample, const MonitorSeries& series) {
    nlohmann::json fields = {{"record", sample.record},
                             {"sample", sample.sample},
                             {"kind", MonitorSample::KindName(sample.kind)},
                             {"sample_time", IsoTime::Local(sample.Seconds())},
                             {"temperature_c", nullptr},
                             {"temperature_raw", nullptr},
                             {"x_pf", nullptr},
                             {"x_raw", nullptr},
                             {"y_pf", nullptr},
                             {"y_raw", nullptr}};
    if (!series.TimesSet()) {
        fields["sample_time"] = nullptr;
        fields["sample_time_note"] = SampleTimesNote(series.times);
    }
    if (sample.hasTemperature) {
        fields["temperature_c"] = sample.celsius;
        fields["temperature_raw"] = sample.temperatureRaw;
    }
    if (sample.hasX) {
        fields["x_pf"] = sample.xPicofarad;
        fields["x_raw"] = sample.xRaw;
    }
    if (sample.hasY) {
        fields["y_pf"] = sample.yPicofarad;
        fields["y_raw"] = sample.yRaw;
    }
    return fields;
}

} // namespace

namespace {

// The readout and its results, made once the reader is let go (field off, link closed); RunRead writes
// them after that.
int ReadHeld(const GlobalOptions& options, const ReadOptions& read, Output& output) {
    Session session(output, ConsoleFor(options));
    if (const int code = session.Connect(options.port); code != kExitOk) {
        return code;
    }
    MonitorResults results;
    ReadoutCollector collector(session.reader(), output);
    MonitorReadout readout(session.reader(), results, collector);
    if (!readout.Run(session.reader().IsConnected(), std::time(nullptr))) {
        if (Interrupted()) {
            // The readout stopped sending at the interrupt, its field-off command too: the session
            // switches the field off, quickly.
            return output.Fail(InterruptExitCode(), "interrupted");
        }
        return session.FailTagOperation(collector.status(), collector.failedStatus(), collector.failedText(),
                                        collector.failedMalformed());
    }
    // Everything the results need has been read: the reader goes before they are made.
    session.LetGo();
    if (!read.imagePath.empty()) {
        if (const DataStatus saved = TagImage::FromResults(results).Save(read.imagePath, read.overwrite);
            !saved) {
            if (Interrupted()) {
                return InterruptExitCode(); // "-" into a pipe whose reader is gone: quietly, as other results
            }
            return output.Fail(kExitFailure, saved.Message());
        }
        // With "-" the image is the output: no record after it.
        if (read.imagePath != OutputFile::kStandardOutput) {
            output.Record("image",
                          {{"port", session.port()}, {"uid", results.uidText}, {"file", read.imagePath}},
                          "tag image of " + results.uidText + " written to " + read.imagePath);
        }
    } else if (read.csv) {
        const MonitorSeries series = ComputeMonitorSeries(results);
        const std::string csv = SamplesCsv::Text(series, read.bom);
        nlohmann::json fields = {{"csv", csv}};
        if (const std::string note = SamplesCsv::TimeNote(series); !note.empty()) {
            // The file says nothing of why its time column is empty; the user is told beside it.
            fields["time_note"] = note;
            if (!output.json()) {
                output.EndProgress();
                std::fprintf(stderr, "tempmon-cli: %s\n", note.c_str());
            }
        }
        output.Block("samples_csv", fields, csv);
    } else if (output.json() && !read.report) {
        const MonitorSeries series = ComputeMonitorSeries(results);
        for (const MonitorSample& sample : series.samples) {
            nlohmann::json fields = SampleFields(sample, series);
            fields["uid"] = results.uidText;
            output.Record("sample", std::move(fields), std::string()); // JSON only: no text line
            if (output.Failed()) {
                break;
            }
        }
    } else {
        const std::string report = TextFromWindows1252(collector.report());
        output.Block("report", {{"port", session.port()}, {"uid", results.uidText}, {"report", report}},
                     report);
    }
    return Interrupted() ? InterruptExitCode() : kExitOk;
}

} // namespace

int RunRead(const GlobalOptions& options, const ReadOptions& read, Output& output) {
    if (read.bom && options.json) {
        return output.Fail(kExitUsage, "--bom is for the CSV text: JSON Lines begin without one");
    }
    output.Hold();
    const int code = ReadHeld(options, read, output);
    output.Release(); // a failure is the output's: Close says why at the end
    return code;
}
