// Exported settings, status text, version and open-link functions.
#include <cstring>
#include <mutex>

#include "ErrorTexts.h"
#include "LinkTable.h"
#include "NetworkSeam.h"
#include "StatusCodes.h"
#include "TextCopy.h"
#include "dravlink.h"

namespace {

constexpr char kCarriageReturn = 13;
// The open-link lists report this text for an empty table, even after setErrTxt replaced code 108's.
constexpr const char* kNoOpenLinkText = "no device found!";

int reportNoOpenLink() {
    return reportErrorText(DRAVLINK_NO_DEVICE, kNoOpenLinkText);
}

// Serial and RS-485 links share the baud rate handling; setBaud and getBaud refuse other kinds
// with a wrong-kind status, except that setBaud serves network links separately.
bool takesSerialSettings(const USERINST* link) {
    const PortKind kind = portKind(link->portName);
    return kind == PortKind::Serial || kind == PortKind::Rs485;
}

// Checks shared by the timeout and rate functions: 110 no name, 108 not open.
int settingsLink(const char* port, USERINST** link) {
    if (isMissingName(port)) {
        return DRAVLINK_NULL_POINTER;
    }
    *link = findLink(port);
    // On this failure *link is null, so callers must test the code before they use the link.
    return *link == nullptr ? DRAVLINK_NO_DEVICE : 0;
}

} // namespace

int setTimeout(char* port, unsigned milliseconds) {
    USERINST* link = nullptr;
    if (const int code = settingsLink(port, &link); code != 0) {
        return reportError(code);
    }
    return reportError(link->setTimeout(milliseconds));
}

int getTimeout(char* port, unsigned* milliseconds) {
    USERINST* link = nullptr;
    if (const int code = settingsLink(port, &link); code != 0) {
        return reportError(code);
    }
    return reportError(link->getTimeout(milliseconds));
}

int setFirstTimeout(char* port, unsigned milliseconds) {
    if (isMissingName(port)) {
        return reportError(DRAVLINK_NULL_POINTER);
    }
    // The lookup is done here and not by settingsLink, because an unknown port is reported as an
    // invalid name in this function, not as a missing device.
    USERINST* link = findLink(port);
    if (link == nullptr) {
        return reportError(DRAVLINK_INVALID_NAME);
    }
    if (portKind(link->portName) == PortKind::Usb) {
        return reportError(DRAVLINK_WRONG_KIND);
    }
    return reportError(link->setFirstTimeout(milliseconds));
}

int getFirstTimeout(char* port, unsigned* milliseconds) {
    return getTimeout(port, milliseconds);
}

int setBaud(char* port, unsigned long baud) {
    USERINST* link = nullptr;
    if (const int code = settingsLink(port, &link); code != 0) {
        return reportError(code);
    }
    if (portKind(link->portName) == PortKind::Network) {
        // For a network link the rate is sent on to the device server; link->baud is not changed.
        return reportError(sendNetworkBaud(port, baud));
    }
    if (!takesSerialSettings(link)) {
        return reportError(DRAVLINK_WRONG_KIND);
    }
    // The rate is stored before the port is closed and opened again, and it stays stored if the
    // reopening fails. The result of the close is ignored, so a link whose port is already closed
    // is opened as well.
    link->baud = baud;
    link->trenneAnschluss();
    // UnknownError: the link stays in the table with its port closed.
    return reportError(link->oeffneAnschluss(port) == TransportResult::Ok ? DRAVLINK_OK
                                                                          : DRAVLINK_UNKNOWN_ERROR);
}

int getBaud(char* port, unsigned long* baud) {
    USERINST* link = nullptr;
    if (const int code = settingsLink(port, &link); code != 0) {
        return reportError(code);
    }
    // The kind is checked before the pointer, so a null baud on a network link reports the wrong
    // kind. The value returned is the stored one; the port itself is not asked.
    if (!takesSerialSettings(link)) {
        return reportError(DRAVLINK_WRONG_KIND);
    }
    if (baud == nullptr) {
        return reportError(DRAVLINK_NULL_POINTER);
    }
    *baud = link->baud;
    return reportError(DRAVLINK_OK);
}

int setProtocol(char*, char protocol) {
    // Zero is the one accepted value. Nothing is stored and the port name is not looked at.
    return reportError(protocol == 0 ? DRAVLINK_OK : DRAVLINK_MISSING_CONTROL);
}

int getProtocol(char* port, char* protocol) {
    USERINST* link = findLink(port);
    if (link == nullptr) {
        return reportError(DRAVLINK_NO_DEVICE);
    }
    return reportError(link->getProtocol(protocol));
}

int errTxt(char* text) {
    if (text == nullptr) {
        return DRAVLINK_NULL_POINTER;
    }
    // The limit is the size of errtxt, since the caller passes none: text must have room for that
    // many characters. The result is returned without reportError, so that asking for the text
    // does not report a new status.
    copyText(text, sizeof errtxt, threadStatusText());
    return 0;
}

int setErrTxt(char* text, int code) {
    replaceErrorText(code, text);
    return reportError(DRAVLINK_OK);
}

int dravlink_version(char* text, unsigned capacity) {
    return copyVersionText(text, capacity, kVersionText);
}

int _getOpenedDevices(char** names, int max) {
    // Both list functions take the list lock first and the table lock second. Keep that order, as
    // two threads taking them in opposite orders could block each other for good.
    const std::lock_guard<std::recursive_mutex> listLock(deviceListMutex());
    const std::lock_guard<std::recursive_mutex> tableLock(linkTableMutex());
    clearDeviceLists();
    if (instCount == 0) {
        if (names != nullptr) {
            names[0] = nullptr;
        }
        return reportNoOpenLink();
    }
    // The null behind the last name goes into names[i + 1], so names needs max + 1 slots: with max
    // 2 and three open links, two names are stored and names[2] becomes null.
    for (int i = 0; i < instCount && i + 1 <= max && names != nullptr; ++i) {
        // These are pointers to the link's own portName, not copies, so they are usable only as
        // long as the link exists.
        names[i] = devs[i] = instTable[i]->portName;
        names[i + 1] = nullptr;
        if (i + 1 < kMaxLinks) {
            devs[i + 1] = nullptr;
        }
    }
    return reportError(DRAVLINK_OK);
}

// Whole names only: a name that does not fit with its blank and the terminator ends the list.
int getOpenedDevicesVB(char* text, unsigned capacity) {
    const std::lock_guard<std::recursive_mutex> listLock(deviceListMutex());
    const std::lock_guard<std::recursive_mutex> tableLock(linkTableMutex());
    clearDeviceLists();
    if (text == nullptr) {
        return reportError(DRAVLINK_NULL_POINTER);
    }
    if (capacity == 0) {
        // no room for even a terminator
        return instCount == 0 ? reportNoOpenLink() : reportError(DRAVLINK_OK);
    }
    if (instCount == 0) {
        text[0] = '\0';
        return reportNoOpenLink();
    }
    // New names go behind text the caller already has in the buffer, with no separator added
    // before the first one.
    size_t length = strnlen(text, capacity);
    if (length == capacity) {
        length = 0; // not a terminated text: start afresh
        text[0] = '\0';
    }
    bool appended = false;
    for (int i = 0; i < instCount; ++i) {
        const size_t name = std::strlen(instTable[i]->portName);
        // With an empty text and capacity 10, "COM1" and its blank bring the length to 5; for
        // "COM2" 5 + 4 + 1 >= 10 holds and the list ends there.
        if (length + name + 1 >= capacity) {
            break;
        }
        std::memcpy(text + length, instTable[i]->portName, name);
        text[length + name] = ' ';
        length += name + 1;
        text[length] = '\0';
        appended = true;
    }
    if (appended) {
        // The last blank becomes the carriage return, so the length stays as it was. Without an
        // added name, this would overwrite the caller's own text or, at length 0, write in front
        // of the buffer.
        text[length - 1] = kCarriageReturn;
    }
    return reportError(DRAVLINK_OK);
}
