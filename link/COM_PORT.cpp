#include "COM_PORT.h"

#include "SerialDevice.h"
#include "SerialNameMap.h"

#include "StatusCodes.h"

namespace {
// Transport results: no byte within the timeout, the port cannot be cleared, I/O failed.
constexpr int kTimedOut = Status::Timeout;
constexpr int kClearFailed = Status::FunctionSpecific;
constexpr int kIoFailed = Status::FileHandle;
} // namespace

COM_PORT::COM_PORT() : device(new SerialDevice) {
    baud = kDefaultSerialBaud;
}

COM_PORT::COM_PORT(const COM_PORT& other) : STXETX(other), device(new SerialDevice) {}

COM_PORT& COM_PORT::operator=(const COM_PORT& other) {
    if (this != &other) {
        STXETX::operator=(other);
    }
    return *this;
}

COM_PORT::~COM_PORT() {
    delete device;
}

int COM_PORT::oeffneAnschluss(char* name) {
    const std::string path = name != nullptr ? serialDevicePath(name) : std::string();
    if (path.empty() || !device->open(path)) {
        return 1;
    }
    konfig();
    return 0;
}

bool COM_PORT::konfig() {
    if (!device->isOpen()) {
        return false;
    }
    device->configure(baud);
    return true;
}

int COM_PORT::versende(char* bytes, int* count) {
    if (count == nullptr || *count <= 0) {
        return 0;
    }
    if (!deviceReady()) {
        return kIoFailed;
    }
    if (!device->write(bytes, *count, timeout)) {
        device->close(); // the next transfer opens it again
        return kIoFailed;
    }
    return 0;
}

// A time-out closes and reopens the port (a fresh start for the next exchange). A failure such as a
// hang-up reports an error at once and closes the device; the next transfer tries to reopen it.
int COM_PORT::empfange(char* bytes, int* count) {
    if (count == nullptr || *count <= 0) {
        return 0;
    }
    if (!deviceReady()) {
        return kLinkLost;
    }
    switch (device->read(bytes, *count, timeout)) {
    case SerialDevice::ReadResult::Arrived:
        return 0;
    case SerialDevice::ReadResult::TimedOut:
        reopenDevice();
        return kTimedOut;
    case SerialDevice::ReadResult::Failed:
    default:
        device->close();
        return kLinkLost;
    }
}

int COM_PORT::leerePuffer() {
    if (deviceReady() && device->discard()) {
        return 0;
    }
    // A port that cannot be cleared has gone away (hung up); a device that is back is used at once.
    device->close();
    return reopenDevice() && device->discard() ? 0 : kClearFailed;
}

int COM_PORT::trenneAnschluss() {
    device->close();
    return 0;
}

// A link whose device went away (unplugged, or its reopening failed) gets it back once it is there
// again: every transfer makes one attempt, so nothing waits or spins on a missing device.
bool COM_PORT::deviceReady() {
    return device->isOpen() || reopenDevice();
}

bool COM_PORT::reopenDevice() {
    const std::string path = device->path();
    if (path.empty() || !device->open(path)) {
        device->close();
        return false;
    }
    return konfig();
}

int COM_PORT::puffersStatus(int* inQueue, int* outQueue) {
    return device->queueCounts(inQueue, outQueue) ? 0 : kClearFailed;
}
