/*
 * Gathers the names of the system's consoles from two kernel listings and tells whether a device
 * path is one of them. The path is compared both as given and with its links resolved, so an alias
 * of a console is recognised too. An environment variable can put another root directory before
 * the listings.
 */
#include "ConsoleDevices.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* kConsoles = "/proc/consoles";
constexpr const char* kActiveConsoles = "/sys/class/tty/console/active";
constexpr const char* kSystemRootVariable = "DRAVLINK_SYSTEM_ROOT";

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

std::string underSystemRoot(const char* path) {
    const char* root = std::getenv(kSystemRootVariable);
    return std::string(root != nullptr ? root : "") + path;
}

// A path that cannot be resolved, such as a missing device, comes back unchanged. realpath
// allocates the result, so it is freed once copied.
std::string canonicalPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::set<std::string> consoleNames() {
    std::set<std::string> names;
    std::ifstream consoles(underSystemRoot(kConsoles));
    std::string line;
    while (std::getline(consoles, line)) {
        std::istringstream words(line);
        std::string name;
        if (words >> name) {
            names.insert(name);
        }
    }
    std::ifstream active(underSystemRoot(kActiveConsoles));
    std::string name;
    while (active >> name) {
        names.insert(name);
    }
    return names;
}

bool isConsoleDevice(const std::string& path, const std::set<std::string>& consoles) {
    const std::string device = canonicalPath(path);
    for (const std::string& name : consoles) {
        // The last test catches names with a slash: for "pts/0" the base name is only "0", but
        // "/dev/pts/0" matches.
        if (baseName(path) == name || baseName(device) == name || endsWith(device, "/dev/" + name)) {
            return true;
        }
    }
    return false;
}
