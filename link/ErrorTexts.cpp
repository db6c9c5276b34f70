#include "ErrorTexts.h"

#include "StatusCodes.h"
#include "StatusTexts.h"
#include "TextCopy.h"
#include "dravlink.h"

namespace {

constexpr int kErrTextSize = 200;

// The replaceable entries, one per row of the status text table.
char errTexts[kStatusTextRows][kErrTextSize];
bool errTextsReady = false;

void ensureDefaults() {
    if (errTextsReady) {
        return;
    }
    for (int row = 0; row < kStatusTextRows; ++row) {
        copyText(errTexts[row], kErrTextSize, kStatusTextTable[row].hostText);
    }
    errTextsReady = true;
}

} // namespace

int reportError(int code) {
    ensureDefaults();
    const int row = statusTextRowOf(code);
    // Entries that cannot be replaced always show their own text, even after a setErrTxt on them.
    const char* text = row < 0                                 ? kUnknownStatusText
                       : kStatusTextTable[row].hostReplaceable ? errTexts[row]
                                                               : kStatusTextTable[row].hostText;
    copyText(errtxt, sizeof errtxt, text);
    return reportedStatus(code);
}

bool replaceErrorText(int code, const char* text) {
    ensureDefaults();
    const bool accepted =
        code == DRAVLINK_OK || (code >= DRAVLINK_INVALID_NAME && code <= DRAVLINK_WRONG_ADDRESS_FORMAT) ||
        code == DRAVLINK_TIMEOUT_ALIAS || code == DRAVLINK_NOT_OPEN || code == DRAVLINK_UDP_SOCKET;
    if (!accepted || text == nullptr) {
        return false;
    }
    copyText(errTexts[statusTextRowOf(code)], sizeof errtxt, text);
    return true;
}
