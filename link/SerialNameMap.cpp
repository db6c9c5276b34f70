#include "SerialNameMap.h"

#include "ConsoleDevices.h"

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

constexpr const char* kSerialPrefix = "COM";
constexpr const char* kEnvironmentPrefix = "DRAVLINK_COM";
constexpr const char* kById = "/dev/serial/by-id";
constexpr const char* kDevDir = "/dev";
constexpr const char* kSysTty = "/sys/class/tty/";
// Put in front of the paths above (and of the console files, see ConsoleDevices.h), so that a test can
// show the library a machine of its own making.
constexpr const char* kSystemRootVariable = "DRAVLINK_SYSTEM_ROOT";

std::string underRoot(const char* path) {
    const char* root = std::getenv(kSystemRootVariable);
    return std::string(root != nullptr ? root : "") + path;
}

// The number of a COM<n> name; 0 when the name has another form.
unsigned long comNumber(const char* name) {
    const size_t prefix = std::strlen(kSerialPrefix);
    if (strncasecmp(name, kSerialPrefix, prefix) != 0) {
        return 0;
    }
    const char* digits = name + prefix;
    if (*digits == '\0' || std::strspn(digits, "0123456789") != std::strlen(digits) ||
        std::strlen(digits) > 9) {
        return 0;
    }
    return std::strtoul(digits, nullptr, 10);
}

std::vector<std::string> directoryEntries(const std::string& directory) {
    std::vector<std::string> names;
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
    std::sort(names.begin(), names.end());
    return names;
}

// tty devices named prefix<number>, by number (ttyUSB2 before ttyUSB10).
std::vector<std::string> numberedTtys(const std::string& prefix) {
    std::vector<std::pair<unsigned long, std::string>> found;
    for (const std::string& name : directoryEntries(underRoot(kDevDir))) {
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) {
            continue;
        }
        const std::string number = name.substr(prefix.size());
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
    std::ifstream type(underRoot(kSysTty) + ttyName + "/type");
    int uart = 0;
    return static_cast<bool>(type >> uart) && uart != 0;
}

std::string canonical(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

} // namespace

std::vector<std::string> defaultSerialDevices() {
    const std::string byId = underRoot(kById);
    const std::string devDir = underRoot(kDevDir);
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
        const std::string device = canonical(path);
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
    const unsigned long number = comNumber(name);
    if (number == 0) {
        return {};
    }
    char variable[48];
    std::snprintf(variable, sizeof variable, "%s%lu", kEnvironmentPrefix, number);
    if (const char* mapped = std::getenv(variable); mapped != nullptr && *mapped != '\0') {
        return mapped;
    }
    const std::vector<std::string> devices = defaultSerialDevices();
    return number <= devices.size() ? devices[number - 1] : std::string();
}
