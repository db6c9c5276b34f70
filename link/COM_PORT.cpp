#include "COM_PORT.h"

#include "LinkTable.h"
#include "SerialDevice.h"
#include "SerialNameMap.h"

#include <cerrno>
#include <cstring>

struct COM_PORT::Device : SerialDevice {};

COM_PORT::COM_PORT() : device(new Device) {
    baud = kDefaultSerialBaud;
}

COM_PORT::COM_PORT(const COM_PORT& other) : STXETX(other), device(new Device) {}

COM_PORT& COM_PORT::operator=(const COM_PORT& other) {
    if (this != &other) {
        STXETX::operator=(other);
    }
    return *this;
}

COM_PORT::~COM_PORT() {
    delete device;
}

TransportResult COM_PORT::oeffneAnschluss(char* name) {
    const std::string path = name != nullptr ? serialDevicePath(name) : std::string();
    if (path.empty()) {
        noteFailureReason(portName,
                          std::string(std::strerror(ENODEV)) + ": " + (name != nullptr ? name : ""));
        return TransportResult::Failed;
    }
    if (!device->open(path)) {
        noteFailureReason(portName, device->failure());
        return TransportResult::Failed;
    }
    konfig();
    return TransportResult::Ok;
}

bool COM_PORT::konfig() {
    if (!device->isOpen()) {
        return false;
    }
    device->configure(baud);
    return true;
}

// A device that cannot take the bytes has gone away; the next transfer opens it again.
TransportResult COM_PORT::versende(char* bytes, int* count) {
    if (count == nullptr || *count <= 0) {
        return TransportResult::Ok;
    }
    if (!deviceReady()) {
        return lost();
    }
    if (!device->write(bytes, *count, timeout)) {
        device->close();
        return lost();
    }
    return TransportResult::Ok;
}

// A time-out closes and reopens the port (a fresh start for the next exchange). A failure such as a
// hang-up reports the link lost at once and closes the device; the next transfer tries to reopen it.
TransportResult COM_PORT::empfange(char* bytes, int* count) {
    if (count == nullptr || *count <= 0) {
        return TransportResult::Ok;
    }
    if (!deviceReady()) {
        return lost();
    }
    switch (device->read(bytes, *count, timeout)) {
    case SerialDevice::ReadResult::Arrived:
        return TransportResult::Ok;
    case SerialDevice::ReadResult::TimedOut:
        reopenDevice();
        return TransportResult::TimedOut;
    case SerialDevice::ReadResult::Failed:
    default:
        device->close();
        return lost();
    }
}

TransportResult COM_PORT::leerePuffer() {
    if (deviceReady() && device->discard()) {
        return TransportResult::Ok;
    }
    // A port that cannot be cleared has gone away (hung up); a device that is back is used at once.
    device->close();
    return restoreDevice() && device->discard() ? TransportResult::Ok : lost();
}

TransportResult COM_PORT::lost() {
    noteFailureReason(portName, device->failure());
    return TransportResult::LinkLost;
}

TransportResult COM_PORT::trenneAnschluss() {
    device->close();
    return TransportResult::Ok;
}

// A link whose device went away (unplugged, or its reopening failed) gets it back once it is there
// again: every transfer makes one attempt, so nothing waits or spins on a missing device.
bool COM_PORT::deviceReady() {
    return device->isOpen() || restoreDevice();
}

bool COM_PORT::reopenDevice() {
    const std::string path = device->path();
    if (path.empty() || !device->open(path)) {
        device->close();
        return false;
    }
    return konfig();
}

// A device opened again after it went away may be another one, or the same one restarted: counted, so
// that the host can tell (a reopening after a time-out is no such case).
bool COM_PORT::restoreDevice() {
    if (!reopenDevice()) {
        return false;
    }
    noteLinkRestored(portName);
    return true;
}

int COM_PORT::puffersStatus(int* inQueue, int* outQueue) {
    return device->queueCounts(inQueue, outQueue) ? 0 : DRAVLINK_FUNCTION_ERROR;
}
