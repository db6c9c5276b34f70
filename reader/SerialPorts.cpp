/*
 * Lists the serial devices and finds the device behind a link name, asking the link library for
 * both. DescribePlace relies on StableName, which resolves a COM name with DeviceOfLink and then
 * searches ListSerialPorts for a by-id path to the same device. Results are not kept, so a later
 * call can differ.
 */
#include "SerialPorts.h"

#include "ConnectProblem.h"
#include "PortName.h"
#include "dravlink.h"

#include <sstream>

namespace {

constexpr const char* kByIdMarker = "/serial/by-id/";
constexpr unsigned kFirstListCapacity = 4096;

#ifdef _WIN32
// Windows users know a port by its COM name (Device Manager shows it, and it stays with the adapter); the
// device path behind it ("\\.\COM5") says nothing more.
std::string ComName(const std::string& device) {
    static const std::string kDevicePrefix = "\\\\.\\";
    return device.rfind(kDevicePrefix, 0) == 0 ? device.substr(kDevicePrefix.size()) : device;
}
#endif

} // namespace

std::vector<std::string> ListSerialPorts() {
    std::vector<std::string> devices;
    unsigned capacity = kFirstListCapacity;
    std::string text;
    for (;;) {
        std::vector<char> buffer(capacity);
        unsigned count = 0;
        const int status = dravlink_serial_devices(buffer.data(), capacity, &count);
        if (status == DRAVLINK_OK) {
            text = buffer.data();
            break;
        }
        // Only an overflow is tried again, with 4096, 16384 and so on up to 16777216 bytes; after
        // that, or on another failure, the list comes back empty.
        if (status != DRAVLINK_OVERFLOW || capacity >= (1u << 24))
            return devices;
        capacity *= 4; // the list grew, or the machine has many devices
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
#ifdef _WIN32
        line = ComName(line);
#endif
        if (!line.empty())
            devices.push_back(line);
    }
    return devices;
}

std::string StableName(const std::string& linkName) {
#ifdef _WIN32
    return linkName;
#else
    const std::string device = DeviceOfLink(linkName);
    // Network addresses and paths already in by-id form need no search. A COM name without a
    // device comes back as given.
    if (device.empty() || device[0] != '/' || device.find(kByIdMarker) != std::string::npos)
        return device.empty() ? linkName : device;
    // Both paths are followed to their final device, because a by-id entry and /dev/ttyUSB0 differ
    // as text.
    const std::string target = CanonicalDevicePath(device);
    for (const std::string& path : ListSerialPorts()) {
        if (path.find(kByIdMarker) != std::string::npos && CanonicalDevicePath(path) == target)
            return path;
    }
    return device;
#endif
}

std::string DeviceOfLink(const std::string& linkName) {
    if (!PortName::parse(linkName).isCom())
        return linkName;
    std::string name = linkName;
    std::vector<char> path(4096);
    return dravlink_serial_device_path(name.data(), path.data(), static_cast<unsigned>(path.size())) ==
                   DRAVLINK_OK
               ? std::string(path.data())
               : std::string();
}

std::string DescribePlace(const std::string& linkName) {
#ifdef _WIN32
    return linkName;
#else
    if (!PortName::parse(linkName).isCom())
        return linkName;
    const std::string device = StableName(linkName);
    // Getting the COM name itself back from StableName means that no device was found.
    return linkName + " (" + (device == linkName ? "no device" : device) + ")";
#endif
}
