/*
 * Turns a decoded results state into the text of the report by appending to strings. The fixed
 * blocks print fields of the state directly, while the tables print a computed series of samples
 * through a lookup of text pieces per column. The row number and the outband wrap count live in
 * the report object and move on whenever tables are written, so a second call does not repeat the
 * first one's text. Table values bypass printf where possible, and both ways have to yield the
 * same characters.
 */
#include "MonitorReport.h"

#include "CLocaleScope.h"
#include "TagDate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kTitle = "KTR4820 Batteryless Temperature Measurement";
constexpr const char* kVersion = "1.0";
constexpr int kMakerOstrelon = 0x3E;

// The degree sign has to stay a literal of its own: in "\xB0C" the hex escape would take the C as
// one more digit, whereas adjacent literals are joined only after their escapes are read.
#define DEG "\xB0" // degree sign of Windows-1252

// Text beyond 1023 characters is cut off, and a formatting error gives an empty string. The
// attribute lets the compiler check arguments against literal formats; where the format comes from
// a variable, the caller has to make sure that they match.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) {
        return {};
    }
    // vsnprintf returns the length the whole text would have had, not what it stored. For 1500
    // characters the buffer holds 1023 and the terminator, and without the min the string would be
    // read past its end.
    return std::string(text, std::min<size_t>(static_cast<size_t>(length), sizeof text - 1));
}

// A piece of a table row with one %<width>.<precision>f in it ("%5.2f\t", "\t%2.3f\r\n"): the number
// made by to_chars, which writes the digits printf writes at a small part of its cost; a report has
// thousands of them. Any other piece, or a number that is not finite, goes through printf.
void AppendPiece(std::string& out, const char* piece, double value) {
    // Example: "%5.2f\t" with 4.25 gives width 5 and precision 2; to_chars writes "4.25", one
    // space fills it up to five characters, and the tab behind the f is copied last.
    const char* const percent = std::strchr(piece, '%');
    const char* at = percent == nullptr ? nullptr : percent + 1;
    int width = 0;
    // Stays at -1 when the piece has no percent sign or no precision, or when the value is
    // infinite or NaN; each of these sends the piece to printf.
    int precision = -1;
    if (at != nullptr && std::isfinite(value)) {
        while (*at >= '0' && *at <= '9') {
            width = width * 10 + (*at++ - '0');
        }
        if (*at == '.') {
            precision = 0;
            for (++at; *at >= '0' && *at <= '9'; ++at) {
                precision = precision * 10 + (*at - '0');
            }
        }
    }
    // The largest double has 309 digits before the point, so sign, point and the three decimals
    // used here fit. Should a bigger precision overflow the buffer, to_chars reports an error and
    // printf takes over.
    char digits[400];
    std::to_chars_result made{};
    // The precision test has to come first, because at may be null when precision is negative. A
    // second percent sign goes to printf as well, since the tail is copied below without being
    // interpreted.
    if (precision < 0 || *at != 'f' || std::strchr(at, '%') != nullptr ||
        (made = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision))
                .ec != std::errc()) {
        out += Format(piece, value);
        return;
    }
    const size_t length = static_cast<size_t>(made.ptr - digits);
    out.append(piece, percent);
    // Pads on the left as printf does. For "%2.3f" this never applies, as three decimals already
    // make at least five characters ("0.000").
    if (length < static_cast<size_t>(width)) {
        out.append(static_cast<size_t>(width) - length, ' ');
    }
    out.append(digits, length);
    out += at + 1;
}

std::string LocalDate(int32_t seconds, const char* format) {
    return TagDate::FormatLocal(static_cast<std::time_t>(seconds), format);
}

const char* Choose(bool flag, const char* whenSet, const char* whenClear) {
    return flag ? whenSet : whenClear;
}

// How the report prints the rows of each main table.
struct MainTableLayout {
    MonitorTable table;
    const char* header;
    const char* tempPiece;
    const char* xPiece;
    const char* yPiece;
    const char* endPiece;
    const char* trailer;
};

// A null piece leaves its column out, but endPiece and trailer are appended unchecked and must not
// be null. endPiece is empty where the last value's piece already ends the line; the two G tables
// end their rows through it. The columns must agree with the byte slots that the sample
// computation uses for the same table, because a value that was never filled in would print as 0.
const MainTableLayout kLayouts[] = {
    {MonitorTable::A, "Nbr             Date\t  X-Sens [pF]\r\n", nullptr, "%2.3f\r\n", nullptr, "", "\r\n"},
    {MonitorTable::B, "Nbr             Date\t  X-Sens [pF]\t Y-Sens [pF]\r\n", nullptr, "%2.3f\t",
     "\t%2.3f\r\n", "", ""},
    {MonitorTable::C, "Nbr             Date\t   Temp [" DEG "C]\r\n", "%5.2f\r\n", nullptr, nullptr, "",
     "\r\n"},
    {MonitorTable::D, "Nbr             Date\t   Temp [" DEG "C]\r\n", "%5.2f\r\n", nullptr, nullptr, "",
     "\r\n"},
    {MonitorTable::E, "Nbr             Date\t   Temp [" DEG "C]\t  X-Sens [pF]\r\n", "%5.2f\t", "\t%2.3f\r\n",
     nullptr, "", "\r\n"},
    {MonitorTable::F, "Nbr             Date\t   Temp [" DEG "C]\t  X-Sens [pF]\t Y-Sens [pF]\r\n", "%5.2f\t",
     "\t%2.3f\t", "\t%2.3f\r\n", "", ""},
    {MonitorTable::GWithoutY, "Nbr             Date\t  Temp [" DEG "C]\t  X-Sens [pF]\r\n", "%5.2f\t",
     "\t%2.3f\t", nullptr, "\r\n", "\r\n"},
    {MonitorTable::GWithY, "Nbr                Date\t  Temp [" DEG "C]\t  X-Sens [pF]\t Y-Sens [pF]\r\n",
     "%5.2f\t", "\t%2.3f\t", "\t%2.3f", "\r\n", "\r\n"},
    {MonitorTable::H, "Nbr             Date\t  Temp [" DEG "C]\r\n", "%5.2f\r\n", nullptr, nullptr, "",
     "\r\n"},
    {MonitorTable::I, "Nbr                Date\t  Temp [" DEG "C]\r\n", "%5.2f\r\n", nullptr, nullptr, "",
     "\r\n"},
};

constexpr const char* kInterruptHeaderX = "Nbr             Date\t  X-Sens [pF]\r\n";
constexpr const char* kInterruptHeaderXY = "Nbr             Date\t  X-Sens [pF]\t Y-Sens [pF]\r\n";

} // namespace

// Results are held by reference and must outlive the report. The wrap count is a copy, so writing
// tables leaves the results unchanged.
MonitorReport::MonitorReport(const MonitorResults& results)
    : m_results(results), m_wrapCount(results.wrapCount) {}

std::string MonitorReport::HeaderAndParameters(std::time_t now) const {
    // Stands before the first number is formatted and lasts through all the blocks, because %f
    // takes its decimal separator from the C library's current locale.
    CLocaleScope cLocale;
    std::string out = Format("       %s %s\n", kTitle, kVersion);
    out += "\n";
    out += TagDate::FormatLocal(now, "                     Date:\t%d. %b %Y, %H:%M:%S\n");
    out += "\n";
    out += IdentityBlock();
    out += StatusBlock();
    out += ParameterBlock();
    return out;
}

std::string MonitorReport::IdentityBlock() const {
    const MonitorResults& r = m_results;
    std::string out = Format("                    UID:\t0x%s\r\n", r.uidText.c_str());
    out += "\r\n";
    out += Format("                Tag AFI:\t0x%02X\r\n", r.afiByte);
    out += Format("                TAG MFC:\t0x%02X\t", r.icMfgCode);
    // Any other code ends the line after the hex value and its tab.
    out += Choose(r.icMfgCode == kMakerOstrelon, "Ostrelon GmbH\r\n", "\r\n");
    out += Format("            Tag Version:\tv%02d\r\n", r.tagVersion);
    out += Format("           Tag Revision:\tv%02d\r\n", r.tagRevision);
    out += "\r\n";
    return out;
}

std::string MonitorReport::StatusBlock() const {
    const MonitorResults& r = m_results;
    std::string out = "             Mon Status:";
    out += Choose(r.startMon, "\tLogging Started\r\n", "\tLogging Stopped\r\n");
    out += "        Activity Status:";
    out += Choose(r.loggingActive, "\tLogging is Active\r\n", "\tLogging not Active\r\n");
    out += "          Memory Status:";
    out += Choose(r.memoryOverflow, "\tMemory Overflow\r\n", "\tMemory OK\r\n");
    out += "           Alarm Status:";
    out += Choose(r.alarmFlag, "\tAlarm Overflow\r\n", "\tAlarm not set\r\n");
    out += "            Batt Status:";
    out += Choose(r.battError, "\tBatt Error\r\n", "\tBatt OK\r\n");
    out += MonitorModeLine();
    out += "         Interrupt Flag:";
    out += Choose(r.interruptFlag, "\tInterrupt detected\r\n", "\tno Interrupt\r\n");
    out += "\r\n";
    return out;
}

// Builds one list from the enable flags. Temperature in outband mode with a differential X and a
// single-ended Y gives "Temperatur (Outband), X-Sensor (Differential), Y-Sensor (Single Ended)".
std::string MonitorReport::MonitorModeLine() const {
    const MonitorResults& r = m_results;
    std::string out = "           Monitor Mode:\t";
    if (r.tempEnable) {
        out += "Temperatur ";
        out += Choose(r.outbandMode, "(Outband)", "(Continuous)");
        if (r.xSensorEnable) {
            out += ", ";
        }
    }
    if (r.xSensorEnable) {
        out += "X-Sensor";
        out += Choose(r.x.differential, " (Differential)", " (Single Ended)");
    }
    if (r.ySensorEnable) {
        out += ", Y-Sensor";
        out += Choose(r.y.differential, " (Differential)", " (Single Ended)");
    }
    // With temperature alone the interrupt flag leaves no trace in this line, although Tables()
    // still writes the interrupt table.
    if (r.interruptMode && (r.xSensorEnable || r.ySensorEnable)) {
        out += ", Interrupt Mode";
    }
    out += "\r\n";
    return out;
}

std::string MonitorReport::ParameterBlock() const {
    const MonitorResults& r = m_results;
    std::string out = Format("                      Mon Size:\t%6d\r\n", r.monSize);
    out += Format("                   Mon Counter:\t%6d\r\n", r.monCounter);
    out += Format("             Interrupt Counter:\t%6d\r\n", r.interruptCounter);
    out += "\r\n";
    // This is the date without the startup time, which the table rows add on top: with a startup
    // date of 10:00 and a startup time of 30 minutes, a continuous table begins at 10:30.
    out += LocalDate(r.startupSeconds, "                  Startup Date:\t%d.%m.%Y %H:%M\r\n");
    out += Format("            Startup Time [min]:\t%6d\r\n", r.startupTime);
    out += Format("           Mon Intervall [min]:\t%6d\r\n", r.monInterval);
    out += Format("           Temp Slope [" DEG "C/lsb]:\t%6.2f\r\n", r.temperature.slope);
    out += Format("              Temp Offset [" DEG "C]:\t%6.2f\r\n", r.temperature.offset);
    out += Format("          Temp Limit High [" DEG "C]:\t%6.2f\r\n", r.tempLimitHigh);
    out += Format("           Temp Limit Low [" DEG "C]:\t%6.2f\r\n", r.tempLimitLow);
    out += Format("        Artith. Average [2^AV]:\t%6d\r\n", r.averageExponent);
    out += Format("        AlarmMon.Counter [nbr]:\t%6d\r\n", r.alarmMonCounter);
    out += Format("  Interrupt Area ExtSens [nbr]:\t%6d\r\n", r.interruptArea);
    out += Format(" Interrupt Timer ExtSens [nbr]:\t%6d\r\n", r.interruptTimer);
    out += Format("Interrupt Average ExtSens [ms]:\t%6d\r\n", r.interruptAverage);
    out += Format("      X-Sensor Limit High [pf]:\t%6.3f\r\n", r.xLimitHigh);
    out += Format("       X-Sensor Limit Low [pf]:\t%6.3f\r\n", r.xLimitLow);
    // The labels double as format strings that the compiler cannot check in the loop, so each
    // needs exactly one conversion for a double. The value is printed even when its adjustment is
    // not enabled; only the suffix tells the two apart.
    const struct {
        const char* label;
        double picofarad;
        bool enabled;
    } adjustments[] = {
        {"   Adjust. positive X-Capacity:\t%6.2f", r.xAdjustPositive, r.xAdjustPositiveEnabled},
        {"   Adjust. negative X-Capacity:\t%6.2f", r.xAdjustNegative, r.xAdjustNegativeEnabled},
        {"   Adjust. positive Y-Capacity:\t%6.2f", r.yAdjustPositive, r.yAdjustPositiveEnabled},
        {"   Adjust. negative Y-Capacity:\t%6.2f", r.yAdjustNegative, r.yAdjustNegativeEnabled},
    };
    for (const auto& adjustment : adjustments) {
        out += Format(adjustment.label, adjustment.picofarad);
        if (adjustment.enabled) {
            out += " (Enabled)";
        }
        out += "\r\n";
    }
    out += Format("Normalisation X-Sensor: (%6d x SensorData) + %6d\r\n", r.x.EffectiveNormFactor(),
                  r.x.normOffset);
    out += Format("Normalisation Y-Sensor: (%6d x SensorData) + %6d\r\n", r.y.EffectiveNormFactor(),
                  r.y.normOffset);
    out += "\r\n";
    out += Format("        Calibration Constant X:\t0x%04x\r\n", r.x.calibration);
    out += Format("        Calibration Constant Y:\t0x%04x\r\n", r.y.calibration);
    out += "\r\n";
    return out;
}

std::string MonitorReport::Tables() {
    CLocaleScope cLocale;
    const MonitorSeries series = ComputeMonitorSeries(m_results, m_wrapCount);
    // Keeps the count for the next call, which then dates its outband rows from where this one
    // stopped.
    m_wrapCount = series.wrapCount;
    std::string out;
    WriteMainTable(out, series);
    // Comes after the main table because both share the row counter: after 40 main rows the first
    // interrupt row is 041. If the mode selects no main table, interrupt rows start at the current
    // number.
    if (m_results.interruptMode) {
        WriteInterruptTable(out, series);
    }
    return out;
}

void MonitorReport::WriteRowStart(std::string& out, uint32_t minutes) {
    // "%03d " by hand, as the date: printf would cost most of the row.
    char number[16];
    const std::to_chars_result made = std::to_chars(number, number + sizeof number, m_rowCounter);
    const size_t length = static_cast<size_t>(made.ptr - number);
    // Pads to three digits, so 7 becomes "007" while 1234 keeps its four. A negative number is
    // left alone, as zeros put before its sign would garble it.
    if (m_rowCounter >= 0 && length < 3) {
        out.append(3 - length, '0');
    }
    out.append(number, length);
    out += ' ';
    ++m_rowCounter;
    // The tabs leading to the value column are written only if the date call reports success.
    if (TagDate::AppendLocalDayAndMinute(out, TagDate::MinutesToSeconds(minutes))) {
        out += "\t\t";
    }
}

void MonitorReport::WriteMainTable(std::string& out, const MonitorSeries& series) {
    const MainTableLayout* layout = nullptr;
    for (const auto& candidate : kLayouts) {
        if (candidate.table == series.table) {
            layout = &candidate;
        }
    }
    // MonitorTable::None has no layout, so neither header nor trailer appears in that case.
    if (layout == nullptr) {
        return;
    }
    out += layout->header;
    for (const MonitorSample& sample : series.samples) {
        // The series carries the rows of both tables in one vector; interrupt rows are left to
        // WriteInterruptTable.
        if (sample.kind == MonitorSample::Kind::Interrupt) {
            continue;
        }
        WriteRowStart(out, sample.minutes);
        // Columns follow the layout, not the sample's has flags.
        if (layout->tempPiece != nullptr) {
            AppendPiece(out, layout->tempPiece, sample.celsius);
        }
        if (layout->xPiece != nullptr) {
            AppendPiece(out, layout->xPiece, sample.xPicofarad);
        }
        if (layout->yPiece != nullptr) {
            AppendPiece(out, layout->yPiece, sample.yPicofarad);
        }
        out += layout->endPiece;
    }
    out += layout->trailer;
}

void MonitorReport::WriteInterruptTable(std::string& out, const MonitorSeries& series) {
    // The header tests the same flag that sets hasY on interrupt samples, so headings and columns
    // agree. It is written even when there are no interrupt rows.
    out += m_results.ySensorEnable ? kInterruptHeaderXY : kInterruptHeaderX;
    for (const MonitorSample& sample : series.samples) {
        if (sample.kind != MonitorSample::Kind::Interrupt) {
            continue;
        }
        WriteRowStart(out, sample.minutes);
        AppendPiece(out, "%2.3f", sample.xPicofarad);
        if (sample.hasY) {
            AppendPiece(out, "\t\t%2.3f", sample.yPicofarad);
        }
        out += "\r\n";
    }
}

// Uses a fresh report object, so row numbers start at 1 and the wrap count at the value held in
// results.
std::string WriteMonitorReport(const MonitorResults& results, std::time_t now) {
    MonitorReport report(results);
    std::string text = report.HeaderAndParameters(now);
    text += report.Tables();
    return text;
}
