/*
 * Maps a link name to a device path: a COM name is looked up, other names pass through, and
 * StableName then prefers a listed /serial/by-id/ path that resolves to the same device.
 */
#include "SerialPorts.h"

#include "ConnectProblem.h"
#include "SerialNameMap.h"

#include <strings.h>

namespace {

constexpr const char* kByIdMarker = "/serial/by-id/";

// "com3" passes, "COM" alone does not.
bool IsComName(const std::string& name) {
    return name.size() > 3 && strncasecmp(name.c_str(), "COM", 3) == 0;
}

} // namespace

std::vector<std::string> ListSerialPorts() {
    return defaultSerialDevices();
}

std::string StableName(const std::string& linkName) {
    const std::string device = DeviceOfLink(linkName);
    // A network address or a by-id path needs no search.
    if (device.empty() || device[0] != '/' || device.find(kByIdMarker) != std::string::npos)
        return device.empty() ? linkName : device;
    const std::string target = CanonicalDevicePath(device);
    for (const std::string& path : defaultSerialDevices()) {
        if (path.find(kByIdMarker) != std::string::npos && CanonicalDevicePath(path) == target)
            return path;
    }
    return device;
}

std::string DeviceOfLink(const std::string& linkName) {
    return IsComName(linkName) ? serialDevicePath(linkName.c_str()) : linkName;
}

std::string DescribePlace(const std::string& linkName) {
    if (!IsComName(linkName))
        return linkName;
    const std::string device = StableName(linkName);
    // StableName returns the link name itself when the COM name has no device.
    return linkName + " (" + (device == linkName ? "no device" : device) + ")";
}
