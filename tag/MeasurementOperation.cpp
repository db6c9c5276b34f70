/*
 * Carries out the reader side of one batteryless measurement: powering the field, sending the
 * start command, and later stopping the tag and reading back its sample. Start and StopAndRead are
 * separate calls because the load time between them is the caller's to wait out, counted from the
 * view's MeasurementStarted. Bank images and decoded values go into the shared MonitorResults,
 * while progress, errors and the temperature reach the view as text. A failed command or bank read
 * ends its method at once with the failure on the page.
 */
#include "MeasurementOperation.h"

#include "CLocaleScope.h"
#include "CReader.h"

#include <chrono>
#include <cstdio>

namespace {
constexpr int kIcMfgAddress = 0xA0;
constexpr int kIcMfgStartMeasurement = 0x3E04; // IC maker code 0x3E, action 0x04
constexpr int kIcMfgStopMeasurement = 0x3E08;
} // namespace

MeasurementOperation::MeasurementOperation(CReader& reader, MonitorResults& results,
                                           MeasurementPageView& view)
    : m_reader(reader), m_results(results), m_view(view) {}

// Waits on the reader's clock, the same one that stamps the results in Finish.
void MeasurementOperation::Pause(int milliseconds) {
    m_reader.Clock().Sleep(std::chrono::milliseconds(milliseconds));
}

// Blocks for 1100 ms in pauses alone: 100 ms before the field comes on and 1000 ms after it. The
// view hears of the field before the second wait, so that notice does not yet mean a start may
// follow; the return does.
void MeasurementOperation::SwitchFieldOn() {
    m_view.ShowStatus("");
    m_view.ShowStatus("Antenna Power On...");
    Pause(kRfOnSettleMs);
    m_reader.RfOn();
    m_view.FieldSwitched(true);
    Pause(kRfOnReadyMs);
}

void MeasurementOperation::SwitchFieldOff() {
    m_view.ShowStatus("");
    m_view.ShowStatus("Antenna Power Off...");
    m_view.FieldSwitched(false);
    m_reader.RfOff();
}

void MeasurementOperation::PowerField() {
    m_reader.RfOn();
}

// The view's MeasurementStarted comes only after the command succeeded, so a refused start returns
// false without the load time ever beginning.
bool MeasurementOperation::Start() {
    m_reader.RfOn();
    m_view.ShowStatus("");
    m_view.ShowStatus("Process CMD Start...");
    m_reader.RfOff();
    Pause(kFieldGapMs); // the next command brings the field back

    m_view.ShowStatus("Process ICMfg CMD Start...");
    m_view.ShowStatus("Writing ICMfg CMD Start...");
    std::string answer;
    if (m_reader.IcMfgCommand(answer, kIcMfgAddress, kIcMfgStartMeasurement) != 0) {
        m_view.ShowStatus(FailureText("Start ICMfg CMD - Error"));
        return false;
    }

    m_reader.RfOn();
    m_view.ShowStatus("Measuring...");
    m_view.MeasurementStarted();
    m_reader.RfOn();
    return true;
}

std::string MeasurementOperation::FailureText(const char* stepFailure) const {
    return m_reader.IsLinkLost() ? kReaderLostFailure : stepFailure;
}

// Every way out of StopAndRead passes through here, so the view gets exactly one MeasurementRead
// per call, failed readouts included.
MeasurementResult MeasurementOperation::Finish(MeasurementResult result) {
    result.time = m_reader.Clock().WallTime();
    m_view.MeasurementRead(result);
    return result;
}

MeasurementResult MeasurementOperation::StopAndRead(int loadTimeMs) {
    MeasurementResult result;
    result.loadTimeMs = loadTimeMs;
    std::string answer;
    if (m_reader.ReadBlocks(m_results.monregBank.words.data(), TagLayout::kMonregFirstBlock,
                            TagLayout::kMonregBlocks) != 0) {
        // Which MONDAT blocks hold this measurement's sample comes from MONREG: an image from before
        // (another tag's, or none at all) would give a value or a "Bat Error" that was never measured.
        result.monregReadFailed = true;
        result.failure = FailureText("Reading MONREG Bank - Error");
        m_view.ShowStatus(result.failure);
        // The outcome of this stop is ignored: the MONREG failure already stands in the result.
        // With the link lost there is no reader to send it through.
        if (!m_reader.IsLinkLost())
            m_reader.IcMfgCommand(answer, kIcMfgAddress, kIcMfgStopMeasurement); // the tag stops all the same
        return Finish(result);
    }

    m_view.ShowStatus("Process ICMfg CMD Stop...");
    m_view.ShowStatus("Writing ICMfg CMD Stop...");
    if (m_reader.IcMfgCommand(answer, kIcMfgAddress, kIcMfgStopMeasurement) != 0) {
        result.failure = FailureText("Stop ICMfg CMD - Error");
        m_view.ShowStatus(result.failure);
        return Finish(result);
    }

    if (m_reader.ReadBlocks(m_results.uidBank.words.data(), TagLayout::kUidFirstBlock,
                            TagLayout::kUidBlocks) != 0) {
        result.failure = FailureText("Reading UID Bank - Error");
        m_view.ShowStatus(result.failure);
        return Finish(result);
    }
    result.uid = m_results.uidBank.UidText();
    // Relies on the MONREG image read above and has to come before the MONDAT read, whose block
    // count it settles; a count of 0 skips that read.
    m_results.DecodeMeasurementPlan(m_reader.GetLinkState() == CReader::kLinkStateReady);

    m_view.ShowResultsText("Reading MONDAT Bank...");
    if (m_results.mondatBlocksToRead > 0 &&
        m_reader.ReadBlocks(m_results.mondatBank.words.data(), TagLayout::kMondatFirstBlock,
                            m_results.mondatBlocksToRead) != 0) {
        result.failure = FailureText("Reading MONDAT Bank - Error");
        m_view.ShowResultsText(result.failure);
        return Finish(result);
    }

    // Set before a sample is looked for: a tag that logged none ends with completed true, measured
    // false and an empty failure, which tells it apart from a failed read.
    result.completed = true;
    result.measured = m_results.FirstRegularSample(result.rawSample);
    if (result.measured) {
        result.celsius = m_results.temperature.Celsius(result.rawSample);
        char text[CReader::kBufferSize];
        CLocaleScope cLocale; // a decimal point whatever the user's locale
        // The literal is split because a C right after \xB0 would be taken as one more hex digit
        // of the escape. The width pads to five characters: 23.456 becomes "23.46" and 4.5 becomes
        // " 4.50".
        std::snprintf(text, sizeof text,
                      "%5.2f \xB0"
                      "C",
                      result.celsius);
        m_view.ShowTemperature(text);
        m_view.ShowStatus("");
    } else {
        // The tag logged no record: the field did not load it long enough.
        m_view.ShowTemperature("Bat Error");
    }
    return Finish(result);
}
