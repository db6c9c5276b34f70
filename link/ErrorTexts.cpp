#include "ErrorTexts.h"

#include "StatusCodes.h"
#include "StatusTexts.h"
#include "TextCopy.h"
#include "dravlink.h"

#include <mutex>

namespace {

constexpr int kErrTextSize = 200;

// The replaceable entries, one per row of the status text table, and the exported errtxt: shared by every
// thread, so written and read under textsMutex.
std::mutex textsMutex;
char errTexts[kStatusTextRows][kErrTextSize];
bool errTextsReady = false;

// The last status text of this thread, so that a thread's errTxt is not the text of another thread's call.
thread_local char threadText[sizeof errtxt];

void ensureDefaults() {
    if (errTextsReady) {
        return;
    }
    for (int row = 0; row < kStatusTextRows; ++row) {
        copyText(errTexts[row], kErrTextSize, kStatusTextTable[row].hostText);
    }
    errTextsReady = true;
}

void keepText(const char* text) {
    copyText(threadText, sizeof threadText, text);
    copyText(errtxt, sizeof errtxt, text);
}

} // namespace

int reportError(int code) {
    const std::lock_guard<std::mutex> lock(textsMutex);
    ensureDefaults();
    const int row = statusTextRowOf(code);
    // Entries that cannot be replaced always show their own text, even after a setErrTxt on them.
    keepText(row < 0                                 ? kUnknownStatusText
             : kStatusTextTable[row].hostReplaceable ? errTexts[row]
                                                     : kStatusTextTable[row].hostText);
    return reportedStatus(code);
}

int reportErrorText(int code, const char* text) {
    const std::lock_guard<std::mutex> lock(textsMutex);
    keepText(text);
    return reportedStatus(code);
}

const char* threadStatusText() {
    return threadText;
}

bool replaceErrorText(int code, const char* text) {
    const std::lock_guard<std::mutex> lock(textsMutex);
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
