// COM names on Windows go to the system as they are: COM<n> opens \\.\COM<n> (the form that also reaches
// COM10 and above), and a name that already is a device path (\\.\...) is that device.
#include "SerialNameMap.h"

#include "PortName.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr const char* kDevicePrefix = "\\\\.\\";
constexpr const char* kSerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

unsigned long comNumber(const char* name) {
    return PortName::parse(name).comNumber();
}

} // namespace

// The ports the system lists (the serial drivers' registry map), in the order of their numbers.
std::vector<std::string> defaultSerialDevices() {
    std::vector<std::pair<unsigned long, std::string>> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        for (DWORD index = 0;; ++index) {
            char valueName[256];
            DWORD valueNameSize = sizeof valueName;
            char data[64];
            DWORD dataSize = sizeof data - 1;
            DWORD type = 0;
            const LONG result = RegEnumValueA(key, index, valueName, &valueNameSize, nullptr, &type,
                                              reinterpret_cast<BYTE*>(data), &dataSize);
            if (result == ERROR_NO_MORE_ITEMS) {
                break;
            }
            if (result != ERROR_SUCCESS || type != REG_SZ) {
                continue;
            }
            data[dataSize] = '\0';
            if (const unsigned long number = comNumber(data); number != 0) {
                ports.emplace_back(number, std::string(kDevicePrefix) + data);
            }
        }
        RegCloseKey(key);
    }
    std::sort(ports.begin(), ports.end());
    std::vector<std::string> devices;
    for (const auto& port : ports) {
        devices.push_back(port.second);
    }
    return devices;
}

std::string serialDevicePath(const char* name) {
    if (std::strncmp(name, kDevicePrefix, std::strlen(kDevicePrefix)) == 0) {
        return name;
    }
    if (comNumber(name) == 0) {
        return {};
    }
    return std::string(kDevicePrefix) + name;
}
