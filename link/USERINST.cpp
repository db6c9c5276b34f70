#include "USERINST.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "StatusCodes.h"
#include "TextCopy.h"

namespace {

// Pause between sending a command and reading its answer in the class-level request.
constexpr auto kRequestPause = std::chrono::milliseconds(15);

struct LinkTextDefault {
    int code;
    const char* text;
};

// One slot per code, in the slot order of linkTexts.
constexpr LinkTextDefault kLinkTextDefaults[kLinkTextCount] = {
    {Status::InvalidName, "Invalid portname"},
    {Status::PortError, "Port not opened"},
    {Status::CannotOpen, "Invalid port Name or Port allready opened"},
    {Status::WrongKind, "Wrong kind of port"},
    {Status::Timeout, "Timeout!"},
    {Status::Overflow, "Overflow error"},
    {Status::FunctionSpecific, "Function specific error"},
    {Status::ChecksumError, "Checksum Error"},
    {Status::FileHandle, "file handle or memory error!"},
    {Status::NoDevice, "No device found!"},
    {Status::NullPointer, "Nullpointer exeption"},
    {Status::MissingControl, "Wrong protocol specifier"},
    {Status::Configured, "Device succsessfully configured"},
    {Status::DeviceError, "Device not correctly reset"},
    {Status::IpNotSet, "IP-Adress not correctly set"},
    {Status::WrongAddressFormat, "Wrong IP adress format"},
    {Status::MissingChecksum, ""},
    {Status::Ok, "OK!"},
};

int slotOf(int code) {
    for (int slot = 0; slot < kLinkTextCount; ++slot) {
        if (kLinkTextDefaults[slot].code == code) {
            return slot;
        }
    }
    return -1;
}

bool isReplaceableByLink(int code) {
    return code == Status::Ok || (code >= Status::InvalidName && code <= Status::DeviceError);
}

} // namespace

USERINST::USERINST()
    : portName{}, baud(0), rs485Mode(0), udpPort(0), tcpPort(0), rxBuffer(nullptr), currentText{},
      timeout(kDefaultTimeoutMs), linkTexts{} {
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
int USERINST::leerePuffer() {
    return 0;
}
int USERINST::udpRequest(char*, unsigned, char*) {
    return -1;
}
int USERINST::stxetxSende(char*, int, char*) {
    return 1;
}
int USERINST::stxetxEmpfange() {
    return 1;
}
int USERINST::versende(char*, int*) {
    return 0;
}
int USERINST::empfange(char*, int*) {
    return 0;
}
int USERINST::oeffneAnschluss(char*) {
    return 0;
}
int USERINST::oeffneAnschluss() {
    return 0;
}
int USERINST::trenneAnschluss() {
    return -1;
}
int USERINST::protokollSchicht_schreibeRohdatenNachBasis(char*, unsigned) {
    return -1;
}
int USERINST::protokollSchicht_empfangeRohdatenVonBasis(char*, unsigned) {
    return -1;
}
int USERINST::setPort(int) {
    return 0;
}
int USERINST::setBaud(unsigned long rate) {
    return setzeBaudrate(rate);
}

int USERINST::getBaud(unsigned* rate) {
    if (rate == nullptr) {
        return state(Status::NullPointer);
    }
    *rate = static_cast<unsigned>(baud);
    return state(Status::Ok);
}

int USERINST::setLanPara(char*) {
    return -1;
}
bool USERINST::konfig() {
    return false;
}
int USERINST::setTcpPort(int) {
    return -1;
}
int USERINST::setUDPPort(int) {
    return -1;
}
int USERINST::aktEmpfDatLaenge() {
    return 0;
}

int USERINST::openPort(char* name) {
    return oeffneAnschluss(name);
}
int USERINST::closePort() {
    return trenneAnschluss();
}

int USERINST::writeCommand(char* command, int length) {
    char checksum = 0;
    return state(stxetxSende(command, length, &checksum));
}

int USERINST::leseDaten(char* answer, int capacity) {
    const int code = stxetxEmpfange();
    const bool carriesText = code == Status::Ok || code == Status::ChecksumError ||
                             code == Status::MissingControl || code == Status::MissingChecksum;
    if (!carriesText || answer == nullptr || rxBuffer == nullptr) {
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
    return state(Status::Overflow);
}

int USERINST::readResponse(char* answer, int capacity) {
    return state(leseDaten(answer, capacity));
}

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
    return state(leerePuffer());
}

int USERINST::setTimeout(unsigned milliseconds) {
    timeout = milliseconds;
    return state(Status::Ok);
}

int USERINST::setFirstTimeout(unsigned milliseconds) {
    return setTimeout(milliseconds);
}

int USERINST::getTimeout(unsigned* milliseconds) {
    if (milliseconds == nullptr) {
        return state(Status::NullPointer);
    }
    *milliseconds = timeout;
    return state(Status::Ok);
}

int USERINST::getFirstTimeout(unsigned* milliseconds) {
    return getTimeout(milliseconds);
}
int USERINST::setProtocol(char) {
    return state(Status::Ok);
}

int USERINST::getProtocol(char* protocol) {
    if (protocol == nullptr) {
        return state(Status::NullPointer);
    }
    *protocol = rs485Mode;
    return state(Status::Ok);
}

int USERINST::getPort(unsigned* port) {
    if (port == nullptr) {
        return state(Status::NullPointer);
    }
    *port = static_cast<unsigned>(tcpPort);
    return state(Status::Ok);
}

int USERINST::setzeBaudrate(unsigned long rate) {
    baud = rate;
    trenneAnschluss();
    return reconnectAfterRateChange();
}

// A transport that cannot be reconfigured in place is opened again by its name; the rate then takes
// effect when the open applies the line settings.
int USERINST::reconnectAfterRateChange() {
    if (konfig()) {
        return state(Status::Ok);
    }
    return state(oeffneAnschluss(portName) == 0 ? Status::Ok : Status::FunctionSpecific);
}

int USERINST::state(int code) {
    const char* text = "Unknown error";
    int result = code;
    switch (code) {
    case Status::Ok:
        text = "OK!";
        break;
    case Status::FunctionSpecific:
        text = "Function specific error";
        break;
    case Status::TimeoutAlias:
        text = linkTexts[slotOf(Status::Timeout)];
        break;
    case Status::NotOpen:
        text = "Port is not opened!";
        break;
    case Status::UdpSocket:
        text = "UDP-Socket error!";
        break;
    default:
        if (slotOf(code) >= 0) {
            text = linkTexts[slotOf(code)];
        }
        if (code == Status::Configured || code == Status::WrongAddressFormat ||
            code == Status::MissingChecksum) {
            result = 0;
        }
        break;
    }
    copyText(currentText, sizeof currentText, text);
    return result;
}

int USERINST::setError() {
    for (int slot = 0; slot < kLinkTextCount; ++slot) {
        copyText(linkTexts[slot], kLinkTextSize, kLinkTextDefaults[slot].text);
    }
    currentText[0] = '\0';
    return 0;
}

int USERINST::setErrTxt(int code, char* text) {
    currentText[0] = '\0';
    if (text != nullptr && isReplaceableByLink(code)) {
        // Cut to what currentText can show, so no later state() copies past it.
        copyText(linkTexts[slotOf(code)], kStatusTextSize, text);
    }
    return 0;
}

int USERINST::dravlink_version(char* text, unsigned capacity) {
    return copyVersionText(text, capacity, kVersionText);
}
