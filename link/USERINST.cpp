/*
 * Gives a link its common calls and leaves the transport steps to derived classes; fixed answers
 * such as DRAVLINK_WRONG_KIND stand in where a link has no step of its own. Calls such as
 * openPort, writeCommand and leseDaten run those steps and turn the outcome into a status code.
 * Codes that pass through state() also set currentText, so it describes the last call that did so;
 * openPort and closePort leave it alone. The texts themselves can differ per link: setError fills
 * linkTexts with the defaults and setErrTxt replaces one.
 */
#include "USERINST.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "StatusCodes.h"
#include "StatusTexts.h"
#include "TextCopy.h"

namespace {

// Pause between sending a command and reading its answer in the class-level request.
constexpr auto kRequestPause = std::chrono::milliseconds(15);

// setErrTxt uses the table row and slot of an accepted code as indexes without checking them, so
// each code let through here needs a row with a slot of 0 or more.
bool isReplaceableByLink(int code) {
    return code == DRAVLINK_OK || (code >= DRAVLINK_INVALID_NAME && code <= DRAVLINK_DEVICE_ERROR);
}

} // namespace

USERINST::USERINST()
    : portName{}, baud(0), rs485Mode(0), udpPort(0), tcpPort(0), rxBuffer(nullptr), currentText{},
      timeout(kDefaultTimeoutMs), linkTexts{} {
    // Fills linkTexts before the first state() call can copy from them.
    setError();
}

USERINST::USERINST(const USERINST& other) = default;
USERINST& USERINST::operator=(const USERINST& other) = default;
USERINST::~USERINST() = default;

int USERINST::getPort(int) {
    return 0;
}
int USERINST::sucheGeraete(char*, char**) {
    return 0;
}
TransportResult USERINST::leerePuffer() {
    return TransportResult::Ok;
}
int USERINST::udpRequest(char*, unsigned, char*) {
    return DRAVLINK_WRONG_KIND;
}
int USERINST::stxetxSende(char*, int, char*) {
    return DRAVLINK_WRONG_KIND;
}
int USERINST::stxetxEmpfange() {
    return DRAVLINK_WRONG_KIND;
}
TransportResult USERINST::versende(char*, int*) {
    return TransportResult::Ok;
}
TransportResult USERINST::empfange(char*, int*) {
    return TransportResult::TimedOut;
}
TransportResult USERINST::oeffneAnschluss(char*) {
    return TransportResult::Ok;
}
TransportResult USERINST::oeffneAnschluss() {
    return TransportResult::Ok;
}
// Without an override, closePort therefore returns DRAVLINK_LINK_LOST.
TransportResult USERINST::trenneAnschluss() {
    return TransportResult::Failed;
}
int USERINST::protokollSchicht_schreibeRohdatenNachBasis(char*, unsigned) {
    return DRAVLINK_WRONG_KIND;
}
int USERINST::protokollSchicht_empfangeRohdatenVonBasis(char*, unsigned) {
    return DRAVLINK_WRONG_KIND;
}
int USERINST::setPort(int) {
    return 0;
}
int USERINST::setBaud(unsigned long rate) {
    return setzeBaudrate(rate);
}

int USERINST::getBaud(unsigned* rate) {
    if (rate == nullptr) {
        return state(DRAVLINK_NULL_POINTER);
    }
    *rate = static_cast<unsigned>(baud);
    return state(DRAVLINK_OK);
}

int USERINST::setLanPara(char*) {
    return DRAVLINK_WRONG_KIND;
}
// False means the link cannot be reconfigured in place, which sends reconnectAfterRateChange on to
// open it again by name.
bool USERINST::konfig() {
    return false;
}
int USERINST::setTcpPort(int) {
    return DRAVLINK_WRONG_KIND;
}
int USERINST::setUDPPort(int) {
    return DRAVLINK_WRONG_KIND;
}
int USERINST::aktEmpfDatLaenge() {
    return 0;
}

int USERINST::openPort(char* name) {
    return statusOf(oeffneAnschluss(name), TransferStep::Open);
}
int USERINST::closePort() {
    return statusOf(trenneAnschluss(), TransferStep::Close);
}

int USERINST::writeCommand(char* command, int length) {
    // stxetxSende needs a place for the checksum; nothing here reads it.
    char checksum = 0;
    return state(stxetxSende(command, length, &checksum));
}

// Receives into rxBuffer, then copies up to its first zero byte. With a capacity of 8, a text of 7
// characters fits with its terminator, while one of 8 is cut to 7 and gives DRAVLINK_OVERFLOW. A
// capacity of 0 or less writes nothing and also overflows. A complete copy returns the code
// without calling state(), which readResponse does itself.
int USERINST::leseDaten(char* answer, int capacity) {
    const int code = stxetxEmpfange();
    if (!dravlink_carries_text(code) || answer == nullptr || rxBuffer == nullptr) {
        return state(code);
    }
    const size_t length = std::strlen(rxBuffer);
    if (capacity > 0 && length < static_cast<size_t>(capacity)) {
        std::memcpy(answer, rxBuffer, length + 1);
        return code;
    }
    if (capacity > 0) {
        std::memcpy(answer, rxBuffer, capacity - 1);
        answer[capacity - 1] = '\0';
    }
    return state(DRAVLINK_OVERFLOW);
}

int USERINST::readResponse(char* answer, int capacity) {
    return state(leseDaten(answer, capacity));
}

// length goes to the send and then serves as the answer's capacity, so answer needs room for that
// many bytes. A failed send returns at once, without the pause or a read.
int USERINST::request(char* command, char* answer, int length) {
    const int sent = writeCommand(command, length);
    if (sent != 0) {
        return sent;
    }
    std::this_thread::sleep_for(kRequestPause);
    return leseDaten(answer, length);
}

int USERINST::vTerm(char* bytes, unsigned count) {
    return state(protokollSchicht_schreibeRohdatenNachBasis(bytes, count));
}

// Unlike vTerm, this returns the code as it comes and leaves currentText as it was; readRaw, by
// contrast, does set the text through eTerm.
int USERINST::writeRaw(char* bytes, unsigned count) {
    return protokollSchicht_schreibeRohdatenNachBasis(bytes, count);
}

int USERINST::eTerm(char* bytes, unsigned count) {
    return state(protokollSchicht_empfangeRohdatenVonBasis(bytes, count));
}

int USERINST::readRaw(char* bytes, unsigned count) {
    return eTerm(bytes, count);
}
int USERINST::clearBuffer() {
    return state(statusOf(leerePuffer(), TransferStep::Clear));
}

// There is a single time-out: setFirstTimeout and getFirstTimeout work on this same value, so
// setting either one changes both.
int USERINST::setTimeout(unsigned milliseconds) {
    timeout = milliseconds;
    return state(DRAVLINK_OK);
}

int USERINST::setFirstTimeout(unsigned milliseconds) {
    return setTimeout(milliseconds);
}

int USERINST::getTimeout(unsigned* milliseconds) {
    if (milliseconds == nullptr) {
        return state(DRAVLINK_NULL_POINTER);
    }
    *milliseconds = timeout;
    return state(DRAVLINK_OK);
}

int USERINST::getFirstTimeout(unsigned* milliseconds) {
    return getTimeout(milliseconds);
}
int USERINST::setProtocol(char) {
    return state(DRAVLINK_OK);
}

int USERINST::getProtocol(char* protocol) {
    if (protocol == nullptr) {
        return state(DRAVLINK_NULL_POINTER);
    }
    *protocol = rs485Mode;
    return state(DRAVLINK_OK);
}

int USERINST::getPort(unsigned* port) {
    if (port == nullptr) {
        return state(DRAVLINK_NULL_POINTER);
    }
    *port = static_cast<unsigned>(tcpPort);
    return state(DRAVLINK_OK);
}

// The rate is stored first so that a reopening link can pick it up. The result of the disconnect
// is ignored, so a link that was not open, or whose kind cannot disconnect, still goes on to
// reconnect.
int USERINST::setzeBaudrate(unsigned long rate) {
    baud = rate;
    trenneAnschluss();
    return reconnectAfterRateChange();
}

// A transport that cannot be reconfigured in place is opened again by its name; the rate then takes
// effect when the open applies the line settings.
int USERINST::reconnectAfterRateChange() {
    if (konfig()) {
        return state(DRAVLINK_OK);
    }
    return state(oeffneAnschluss(portName) == TransportResult::Ok ? DRAVLINK_OK : DRAVLINK_FUNCTION_ERROR);
}

// Picks the text in three ways: a code without a table row gets the unknown text, a row with
// linkShowsSlot gets this link's own text, and other rows get the table's fixed one. The return
// value comes from reportedStatus and may differ from code, so callers should pass on the result,
// not the code they put in.
int USERINST::state(int code) {
    const int row = statusTextRowOf(code);
    const char* text = kUnknownStatusText;
    if (row >= 0) {
        const StatusTextRow& entry = kStatusTextTable[row];
        text = entry.linkShowsSlot ? linkTexts[entry.linkSlot] : entry.linkText;
    }
    copyText(currentText, sizeof currentText, text);
    return reportedStatus(code);
}

// Also undoes what setErrTxt replaced, as it writes each slot again from the table. Rows with a
// negative linkSlot have no text per link and are skipped.
int USERINST::setError() {
    for (const StatusTextRow& entry : kStatusTextTable) {
        if (entry.linkSlot >= 0) {
            copyText(linkTexts[entry.linkSlot], kLinkTextSize, entry.linkText);
        }
    }
    currentText[0] = '\0';
    return 0;
}

// Clears currentText even when the text is null or the code is not replaceable, and returns 0 in
// those cases too. The new text shows up only once a later state() call reports that code.
int USERINST::setErrTxt(int code, char* text) {
    currentText[0] = '\0';
    if (text != nullptr && isReplaceableByLink(code)) {
        // Cut to what currentText can show, so no later state() copies past it.
        copyText(linkTexts[kStatusTextTable[statusTextRowOf(code)].linkSlot], kStatusTextSize, text);
    }
    return 0;
}

int USERINST::dravlink_version(char* text, unsigned capacity) {
    return copyVersionText(text, capacity, kVersionText);
}
