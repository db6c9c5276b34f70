// Exported view of the serial devices behind the COM names, for hosts that offer the user a choice.
#include <cstring>
#include <string>
#include <vector>

#include "ErrorTexts.h"
#include "PortName.h"
#include "SerialNameMap.h"
#include "StatusCodes.h"
#include "dravlink.h"

int dravlink_serial_devices(char* text, unsigned capacity, unsigned* count) {
    if (text == nullptr || capacity == 0) {
        return reportError(DRAVLINK_NULL_POINTER);
    }
    const std::vector<std::string> devices = defaultSerialDevices();
    // The count is stored before the text is built, so after an overflow the caller still learns
    // how many devices there are.
    if (count != nullptr) {
        *count = static_cast<unsigned>(devices.size());
    }
    size_t length = 0;
    text[0] = '\0';
    for (const std::string& device : devices) {
        // Each name needs room for its line feed and the terminator: "/dev/ttyS0" has 10
        // characters and needs a capacity of 12, since with 11 the test 0 + 10 + 1 >= 11 holds.
        // Names already written stay in the text.
        if (length + device.size() + 1 >= capacity) {
            return reportError(DRAVLINK_OVERFLOW); // a list cut short is never taken for the whole one
        }
        std::memcpy(text + length, device.data(), device.size());
        length += device.size();
        text[length++] = '\n';
        text[length] = '\0';
    }
    return reportError(DRAVLINK_OK);
}

int dravlink_serial_device_path(char* port, char* text, unsigned capacity) {
    if (port == nullptr || text == nullptr || capacity == 0) {
        return reportError(DRAVLINK_NULL_POINTER);
    }
    // Emptied before the name is checked, so each later error leaves an empty text, not an old
    // path.
    text[0] = '\0';
    const PortName name = PortName::parse(port);
    if (!name.isCom() && !name.isDevicePath()) {
        return reportError(DRAVLINK_INVALID_NAME);
    }
    const std::string device = serialDevicePath(port);
    if (device.empty()) {
        return reportError(DRAVLINK_NO_DEVICE);
    }
    // The terminator needs a byte too: "/dev/ttyUSB0" has 12 characters and fits from a capacity
    // of 13.
    if (device.size() >= capacity) {
        return reportError(DRAVLINK_OVERFLOW);
    }
    std::memcpy(text, device.c_str(), device.size() + 1);
    return reportError(DRAVLINK_OK);
}
