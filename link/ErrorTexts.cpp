#include "ErrorTexts.h"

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
    {0, "operation succesful", true},
    {100, "invalid port name", true},
    {101, "port error", true},
    {102, "invalid port name or port already open", true},
    {103, "wrong kind of port", true},
    {104, "timeout", true},
    {105, "checksum error", true},
    {106, "overflow error", true},
    {107, "Function specific error", false},
    {108, "no device found!", true},
    {109, "missing control character", true},
    {110, "null pointer exception", true},
    {111, "file handle error!", true},
    {112, "IP not correctly set", true},
    {113, "device error", true},
    {114, "operation succesful", true},
    {115, "wrong address format", true},
    {116, "missing checksum", false},
    {-2, "Port is not opened!", false},
    {-3, "UDP-Socket error!", false},
};

char errTexts[kErrTextCount][kErrTextSize];
bool errTextsReady = false;

int entryOf(int code) {
    if (code == -1) {
        code = 104;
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
    return (code == 114 || code == 115 || code == 116) ? 0 : code;
}

bool replaceErrorText(int code, const char* text) {
    ensureDefaults();
    const bool accepted = code == 0 || (code >= 100 && code <= 115) || code == -1 || code == -2 || code == -3;
    if (!accepted || text == nullptr) {
        return false;
    }
    copyText(errTexts[entryOf(code)], sizeof errtxt, text);
    return true;
}
