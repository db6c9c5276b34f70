#include "ErrorTexts.h"

#include "StatusCodes.h"
#include "TextCopy.h"
#include "dravlink.h"

namespace {

constexpr int kErrTextSize = 200;
constexpr int kErrTextCount = 20;

struct ErrorText {
    int code;
    const char* defaultText;
    bool replaceable;
};

// 104 and -1 share one entry.
constexpr ErrorText kErrorTexts[kErrTextCount] = {
    {Status::Ok, "operation succesful", true},
    {Status::InvalidName, "invalid port name", true},
    {Status::PortError, "port error", true},
    {Status::CannotOpen, "invalid port name or port already open", true},
    {Status::WrongKind, "wrong kind of port", true},
    {Status::Timeout, "timeout", true},
    {Status::ChecksumError, "checksum error", true},
    {Status::Overflow, "overflow error", true},
    {Status::FunctionSpecific, "Function specific error", false},
    {Status::NoDevice, "no device found!", true},
    {Status::MissingControl, "missing control character", true},
    {Status::NullPointer, "null pointer exception", true},
    {Status::FileHandle, "file handle error!", true},
    {Status::IpNotSet, "IP not correctly set", true},
    {Status::DeviceError, "device error", true},
    {Status::Configured, "operation succesful", true},
    {Status::WrongAddressFormat, "wrong address format", true},
    {Status::MissingChecksum, "missing checksum", false},
    {Status::NotOpen, "Port is not opened!", false},
    {Status::UdpSocket, "UDP-Socket error!", false},
};

char errTexts[kErrTextCount][kErrTextSize];
bool errTextsReady = false;

int entryOf(int code) {
    if (code == Status::TimeoutAlias) {
        code = Status::Timeout;
    }
    for (int entry = 0; entry < kErrTextCount; ++entry) {
        if (kErrorTexts[entry].code == code) {
            return entry;
        }
    }
    return -1;
}

void ensureDefaults() {
    if (errTextsReady) {
        return;
    }
    for (int entry = 0; entry < kErrTextCount; ++entry) {
        copyText(errTexts[entry], kErrTextSize, kErrorTexts[entry].defaultText);
    }
    errTextsReady = true;
}

} // namespace

int reportError(int code) {
    ensureDefaults();
    const int entry = entryOf(code);
    // Entries that cannot be replaced always show their own text, even after a setErrTxt on them.
    const char* text = entry < 0                        ? "Unknown error"
                       : kErrorTexts[entry].replaceable ? errTexts[entry]
                                                        : kErrorTexts[entry].defaultText;
    copyText(errtxt, sizeof errtxt, text);
    return (code == Status::Configured || code == Status::WrongAddressFormat ||
            code == Status::MissingChecksum)
               ? Status::Ok
               : code;
}

bool replaceErrorText(int code, const char* text) {
    ensureDefaults();
    const bool accepted =
        code == Status::Ok || (code >= Status::InvalidName && code <= Status::WrongAddressFormat) ||
        code == Status::TimeoutAlias || code == Status::NotOpen || code == Status::UdpSocket;
    if (!accepted || text == nullptr) {
        return false;
    }
    copyText(errTexts[entryOf(code)], sizeof errtxt, text);
    return true;
}
