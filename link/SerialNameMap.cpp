/*
 * Finds serial ports by scanning the device directories and turns a COM number into a position in
 * that list. defaultSerialDevices gathers candidates in a fixed order, then drops consoles and
 * second names of the same device. serialDevicePath takes a path as given, then asks the
 * environment, and scans only when neither settles the name. No list is kept between calls, so
 * plugging a device in or out can shift the numbers.
 */
#include "SerialNameMap.h"

#include "ConsoleDevices.h"
#include "PortName.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <strings.h>

namespace {

constexpr const char* kEnvironmentPrefix = "DRAVLINK_COM";
constexpr const char* kById = "/dev/serial/by-id";
constexpr const char* kDevDir = "/dev";
constexpr const char* kSysTty = "/sys/class/tty/";

std::vector<std::string> directoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    // A directory that cannot be opened counts as empty.
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            names.push_back(entry->d_name);
        }
    }
    closedir(dir);
    // readdir gives no useful order, and the COM numbers depend on this one.
    std::sort(names.begin(), names.end());
    return names;
}

// tty devices named prefix<number>, by number (ttyUSB2 before ttyUSB10).
std::vector<std::string> numberedTtys(const std::string& prefix) {
    std::vector<std::pair<unsigned long, std::string>> found;
    for (const std::string& name : directoryEntries(underSystemRoot(kDevDir))) {
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) {
            continue;
        }
        const std::string number = name.substr(prefix.size());
        // Drops other drivers' names that share the prefix: "ttySAC0" leaves "AC0" after "ttyS"
        // and is no numbered ttyS port.
        if (number.find_first_not_of("0123456789") == std::string::npos) {
            found.emplace_back(std::strtoul(number.c_str(), nullptr, 10), name);
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (const auto& entry : found) {
        names.push_back(entry.second);
    }
    return names;
}

// The kernel lists every possible 8250 port; only those with a known UART type exist.
bool hasUart(const std::string& ttyName) {
    std::ifstream type(underSystemRoot(kSysTty) + ttyName + "/type");
    int uart = 0;
    // A type file that is missing or holds no number counts as no hardware.
    return static_cast<bool>(type >> uart) && uart != 0;
}

} // namespace

std::vector<std::string> defaultSerialDevices() {
    const std::string byId = underSystemRoot(kById);
    const std::string devDir = underSystemRoot(kDevDir);
    std::vector<std::string> candidates;
    for (const std::string& name : directoryEntries(byId)) {
        candidates.push_back(byId + "/" + name);
    }
    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        for (const std::string& name : numberedTtys(prefix)) {
            candidates.push_back(devDir + "/" + name);
        }
    }
    for (const std::string& name : numberedTtys("ttyS")) {
        if (hasUart(name)) {
            candidates.push_back(devDir + "/" + name);
        }
    }
    const std::set<std::string> consoles = consoleNames();
    std::vector<std::string> devices;
    std::set<std::string> seen;
    for (const std::string& path : candidates) {
        const std::string device = canonicalPath(path);
        // Duplicates are found by canonical path, but the path is listed as it was found. The
        // by-id names come first, so a device listed there keeps that name and its /dev/ttyUSB
        // entry is dropped.
        if (!isConsoleDevice(path, consoles) && seen.insert(device).second) {
            devices.push_back(path);
        }
    }
    return devices;
}

std::string serialDevicePath(const char* name) {
    if (name[0] == '/') {
        return name;
    }
    const unsigned long number = PortName::parse(name).comNumber();
    if (number == 0) {
        return {};
    }
    // The prefix has 12 characters and a 64-bit number at most 20 digits, so 33 bytes with the
    // terminator are enough.
    char variable[48];
    std::snprintf(variable, sizeof variable, "%s%lu", kEnvironmentPrefix, number);
    // An empty variable counts as unset. The mapped path is returned without a look at whether it
    // exists, and the other numbers do not move: with COM1 mapped, COM2 is still the second device
    // found.
    if (const char* mapped = std::getenv(variable); mapped != nullptr && *mapped != '\0') {
        return mapped;
    }
    const std::vector<std::string> devices = defaultSerialDevices();
    // COM numbers start at 1 and the list at 0, so COM1 is devices[0]; a number beyond the list
    // gives an empty path.
    return number <= devices.size() ? devices[number - 1] : std::string();
}
