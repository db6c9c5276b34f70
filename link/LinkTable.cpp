/*
 * Keeps the exported buffers, the table of open links and, beside it, notes on each port name: its
 * last failure reason and how often its link was restored. Lookups by name go through storedName,
 * so spellings that differ only in case or in a dropped tail reach the same link and notes. The
 * notes sit in maps under their own mutex and do not depend on the link still being open.
 */
#include "LinkTable.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>

// Exported buffers (declared in dravlink.h).
char response[10000];
char errtxt[100];
char deviceList[1000];
char* devs[100];

USERINST* instTable[kMaxLinks];
int instCount = 0;

// Recursive because findLink holds it while findInstance takes it again; a plain mutex would block
// there.
std::recursive_mutex& linkTableMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::recursive_mutex& deviceListMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::mutex& responseMutex() {
    static std::mutex mutex;
    return mutex;
}

namespace {

constexpr size_t kClearedDeviceListBytes = 100;
// A 32-bit -1 widened without its sign reaches a 64-bit build as 0x00000000FFFFFFFF, which is not
// the all-ones pointer, so it needs a test of its own.
constexpr uintptr_t kMissingName32 = 0xFFFFFFFFu;

char* allOnesPointer() {
    return reinterpret_cast<char*>(~uintptr_t{0});
}

} // namespace

bool isMissingName(const char* name) {
    const auto value = reinterpret_cast<uintptr_t>(name);
    return name == nullptr || name == allOnesPointer() || value == kMissingName32;
}

PortKind portKind(const char* name) {
    return PortName::parse(name).kind();
}

std::string storedName(const char* name) {
    constexpr size_t kSerialNameLength = 5;
    constexpr size_t kUsbNameLength = 4;
    constexpr size_t kNetworkNameLength = 15;
    const std::string whole(name, strnlen(name, kPortNameSize - 1));
    // Paths leave before the kind is looked at: cut to five characters, /dev/ttyS0 and /dev/ttyS1
    // would both become /dev/ and count as one port.
    if (name[0] == '/') {
        return whole;
    }
    switch (portKind(name)) {
    case PortKind::Serial:
        return whole.substr(0, kSerialNameLength);
    case PortKind::Usb:
        return whole.substr(0, kUsbNameLength);
    case PortKind::Network: {
        const std::string network = whole.substr(0, kNetworkNameLength);
        return network.substr(0, network.find(' '));
    }
    default:
        return whole;
    }
}

// name must not be missing, as storedName reads its characters; findLink checks that first.
int findInstance(const char* name) {
    const std::string stored = storedName(name);
    const std::lock_guard<std::recursive_mutex> lock(linkTableMutex());
    for (int slot = 0; slot < kMaxLinks; ++slot) {
        if (instTable[slot] != nullptr && strcasecmp(instTable[slot]->portName, stored.c_str()) == 0) {
            return slot;
        }
    }
    return kNotFound;
}

// The lock ends on return, so the pointer holds only until the port is closed, which deletes the
// link.
USERINST* findLink(const char* name) {
    if (isMissingName(name)) {
        return nullptr;
    }
    const std::lock_guard<std::recursive_mutex> lock(linkTableMutex());
    const int slot = findInstance(name);
    return slot == kNotFound ? nullptr : instTable[slot];
}

namespace {

// The reasons and the restoration counts, shared by the threads of every port.
std::mutex notesMutex;

std::map<std::string, std::string>& failureReasons() {
    static std::map<std::string, std::string> reasons;
    return reasons;
}

// Lower case matches the case-blind comparison in findInstance. The cast is needed because tolower
// must not be given a negative char.
std::string reasonKey(const std::string& stored) {
    std::string key = stored;
    for (char& c : key) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

} // namespace

// An empty reason is ignored, so it does not wipe an earlier one.
void noteFailureReason(const char* storedName, const std::string& reason) {
    if (storedName != nullptr && storedName[0] != '\0' && !reason.empty()) {
        const std::lock_guard<std::mutex> lock(notesMutex);
        failureReasons()[reasonKey(storedName)] = reason;
    }
}

void forgetFailureReason(const char* storedName) {
    const std::lock_guard<std::mutex> lock(notesMutex);
    failureReasons().erase(reasonKey(storedName));
}

std::string failureReasonOf(const char* name) {
    const std::string key = reasonKey(storedName(name));
    const std::lock_guard<std::mutex> lock(notesMutex);
    const auto found = failureReasons().find(key);
    // Returned as a copy, since another thread may change the map once the lock is gone.
    return found != failureReasons().end() ? found->second : std::string();
}

namespace {

std::map<std::string, unsigned long>& restorations() {
    static std::map<std::string, unsigned long> counts;
    return counts;
}

} // namespace

void noteLinkRestored(const char* storedName) {
    if (storedName != nullptr && storedName[0] != '\0') {
        const std::lock_guard<std::mutex> lock(notesMutex);
        ++restorations()[reasonKey(storedName)];
    }
}

void forgetLinkRestorations(const char* storedName) {
    const std::lock_guard<std::mutex> lock(notesMutex);
    restorations().erase(reasonKey(storedName));
}

unsigned long linkRestorationsOf(const char* name) {
    const std::string key = reasonKey(storedName(name));
    const std::lock_guard<std::mutex> lock(notesMutex);
    const auto found = restorations().find(key);
    return found != restorations().end() ? found->second : 0;
}

void clearDeviceLists() {
    const std::lock_guard<std::recursive_mutex> lock(deviceListMutex());
    std::memset(deviceList, 0, kClearedDeviceListBytes);
    for (char*& entry : devs) {
        // isMissingName recognises this value, so an unfilled entry used as a port name counts as
        // missing.
        entry = allOnesPointer();
    }
}
