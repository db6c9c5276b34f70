// Exported link lifetime and exchange functions.
#include <cstring>
#include <mutex>

#include "COM_PORT.h"
#include "ErrorTexts.h"
#include "LinkTable.h"
#include "NetworkSeam.h"
#include "StatusCodes.h"
#include "TextCopy.h"
#include "USB.h"
#include "dravlink.h"

namespace {

USERINST* createLink(PortKind kind) {
    switch (kind) {
    case PortKind::Serial:
        return new COM_PORT;
    case PortKind::Usb:
        return new USB;
    case PortKind::Network:
        return createNetworkLink();
    default:
        return nullptr;
    }
}

// With linkTableMutex held: the table's slot of link, kNotFound when it has none.
int slotOf(const USERINST* link) {
    for (int slot = 0; slot < instCount; ++slot) {
        if (instTable[slot] == link) {
            return slot;
        }
    }
    return kNotFound;
}

// With linkTableMutex held: takes the slot's link out of the table; the last link moves into its slot.
void removeSlot(int slot) {
    if (slot == kNotFound) {
        return;
    }
    const int last = --instCount;
    instTable[slot] = instTable[last];
    instTable[last] = nullptr;
}

void keepResponse(const USERINST* link) {
    const std::lock_guard<std::mutex> lock(responseMutex());
    copyText(response, sizeof response, link->rxBuffer != nullptr ? link->rxBuffer : "");
}

int answerLengthOf(const USERINST* link) {
    return link->rxBuffer != nullptr ? static_cast<int>(std::strlen(link->rxBuffer)) : 0;
}

} // namespace

int openPort(char* port) {
    if (isMissingName(port)) {
        return reportError(DRAVLINK_INVALID_NAME);
    }
    const PortKind kind = portKind(port);
    USERINST* link = nullptr;
    {
        // The name is taken in the table before the device is opened, so that another thread cannot open
        // it too; the table is not held while the device opens, as other threads go on with their ports.
        const std::lock_guard<std::recursive_mutex> lock(linkTableMutex());
        if (findInstance(port) != kNotFound) {
            return reportError(DRAVLINK_CANNOT_OPEN);
        }
        // A device path is stored whole: one longer than a stored name can be is refused, not cut.
        if (kind == PortKind::Invalid || (port[0] == '/' && strnlen(port, kPortNameSize) >= kPortNameSize)) {
            return reportError(DRAVLINK_INVALID_NAME);
        }
        // RS-485 names have no transport of their own; a full table takes no more links.
        if (kind == PortKind::Rs485 || instCount >= kMaxLinks) {
            return reportError(DRAVLINK_CANNOT_OPEN);
        }
        link = createLink(kind);
        if (link == nullptr) {
            return reportError(DRAVLINK_CANNOT_OPEN);
        }
        copyText(link->portName, sizeof link->portName, storedName(port).c_str());
        forgetLinkRestorations(link->portName);
        instTable[instCount++] = link;
    }
    if (link->openPort(port) != DRAVLINK_OK) {
        {
            const std::lock_guard<std::recursive_mutex> lock(linkTableMutex());
            removeSlot(slotOf(link));
        }
        delete link;
        return reportError(DRAVLINK_CANNOT_OPEN);
    }
    forgetFailureReason(link->portName);
    return reportError(DRAVLINK_OK);
}

int closePort(char* port) {
    if (isMissingName(port)) {
        return reportError(DRAVLINK_LINK_LOST);
    }
    USERINST* link = nullptr;
    const bool all = std::strncmp(port, "ALL", 2) == 0;
    {
        const std::lock_guard<std::recursive_mutex> lock(linkTableMutex());
        if (instCount == 0) {
            return reportError(DRAVLINK_LINK_LOST);
        }
        const int slot = all ? instCount - 1 : findInstance(port);
        if (slot == kNotFound) {
            return reportError(DRAVLINK_NOT_OPEN);
        }
        link = instTable[slot];
        removeSlot(slot);
    }
    link->trenneAnschluss();
    delete link;
    if (all) {
        clearDeviceLists();
    }
    return reportError(DRAVLINK_OK);
}

int setPort(int) {
    return 0;
}

int readResponse(char* port, char* answer, int* answerLength) {
    USERINST* link = findLink(port);
    if (link == nullptr) {
        return reportError(DRAVLINK_INVALID_NAME);
    }
    if (answerLength == nullptr) {
        return reportError(DRAVLINK_NULL_POINTER);
    }
    const int code = link->leseDaten(answer, *answerLength);
    if (dravlink_carries_text(code)) {
        *answerLength = answerLengthOf(link);
        keepResponse(link);
    }
    return reportError(code);
}

int readResponseVB(char* port, char* answer, int answerCapacity) {
    USERINST* link = findLink(port);
    if (link == nullptr) {
        return reportError(DRAVLINK_INVALID_NAME);
    }
    // The one exception to the texts that come with a code: hosts of the VB variants take a checksum error
    // as no answer at all.
    int code = link->leseDaten(answer, answerCapacity);
    if (dravlink_carries_text(code) && code != DRAVLINK_CHECKSUM_ERROR) {
        keepResponse(link);
    } else {
        code = DRAVLINK_TIMEOUT;
    }
    return reportError(code);
}

int writeCommand(char* port, char* command, int commandLength) {
    if (isMissingName(port)) {
        return reportError(DRAVLINK_INVALID_NAME);
    }
    USERINST* link = findLink(port);
    if (link == nullptr) {
        return reportError(DRAVLINK_NOT_OPEN);
    }
    return reportError(link->writeCommand(command, commandLength));
}

int clearBuffer(char* port) {
    USERINST* link = findLink(port);
    if (link == nullptr) {
        return reportError(DRAVLINK_INVALID_NAME);
    }
    return reportError(link->clearBuffer());
}

namespace {

// Steps shared by request and requestVB: clear, send; 0 when the answer may be read.
int clearAndSend(char* port, char* command, int commandLength) {
    if (isMissingName(port)) {
        return DRAVLINK_CANNOT_OPEN;
    }
    USERINST* link = findLink(port);
    if (link == nullptr) {
        return DRAVLINK_NOT_OPEN;
    }
    const int cleared = link->clearBuffer();
    if (cleared != 0) {
        return cleared;
    }
    return link->writeCommand(command, commandLength);
}

} // namespace

int request(char* port, char* command, int commandLength, char* answer, int* answerLength) {
    const int sent = clearAndSend(port, command, commandLength);
    if (sent != 0) {
        return reportError(sent);
    }
    return reportError(readResponse(port, answer, answerLength));
}

int requestVB(char* port, char* command, int commandLength, char* answer, int answerCapacity) {
    const int sent = clearAndSend(port, command, commandLength);
    if (sent != 0) {
        return reportError(sent);
    }
    return reportError(readResponseVB(port, answer, answerCapacity));
}

int readRaw(char* port, char* buffer, unsigned count) {
    if (isMissingName(port) || buffer == nullptr) {
        return reportError(DRAVLINK_NULL_POINTER);
    }
    USERINST* link = findLink(port);
    if (link == nullptr) {
        return reportError(DRAVLINK_NOT_OPEN);
    }
    return reportError(link->readRaw(buffer, count));
}

int writeRaw(char* port, char* buffer, unsigned count) {
    if (USERINST* link = findLink(port); link != nullptr && buffer != nullptr) {
        link->writeRaw(buffer, count);
    }
    return reportError(DRAVLINK_OK);
}

int dravlink_last_reason(char* port, char* text, unsigned capacity) {
    if (isMissingName(port) || text == nullptr || capacity == 0) {
        return DRAVLINK_NULL_POINTER;
    }
    copyText(text, capacity, failureReasonOf(port).c_str());
    return DRAVLINK_OK;
}

int dravlink_link_restorations(char* port, unsigned long* count) {
    if (isMissingName(port) || count == nullptr) {
        return DRAVLINK_NULL_POINTER;
    }
    if (findLink(port) == nullptr) {
        return DRAVLINK_NOT_OPEN;
    }
    *count = linkRestorationsOf(port);
    return DRAVLINK_OK;
}
