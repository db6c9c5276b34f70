// Feeds the texts and datagrams that the network code takes from outside: device answers heard during a
// search (and the list entries made of them, read back by setMac and setIp), address texts, the
// three-digit groups of setDeviceIP, hardware-address texts of setMacNew and the send time of
// _set_tcpipTimeout. socket() is replaced below, so no input can reach a network.
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <strings.h>

#include "LinkTable.h"
#include "NetAddress.h"
#include "StatusCodes.h"
#include "TCPIP.h"
#include "dravlink.h"

namespace {

int socketsAsked = 0;

constexpr int kMaxDatagrams = 40; // more than the list holds
constexpr int kMaxDatagramSize = 64;
constexpr int kEntryTextLength = kDeviceEntrySize - 1; // the end mark gives way to the terminator
constexpr int kTabAt = 15;
constexpr int kHardwareAt = 16;
constexpr int kHardwareSize = 6;
constexpr int kHardwareInDatagram = 10;
constexpr int kSetMacFirst = 5; // setMac right-aligns the 18-character field to end at 22
constexpr int kSetMacFieldSize = 18;
constexpr int kTextSize = 64;
constexpr size_t kMaxSendTimeDigits = 9;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

std::string consumeText(FuzzedDataProvider& input, size_t maxLength) {
    std::string text = input.ConsumeRandomLengthString(maxLength);
    return text.substr(0, std::strlen(text.c_str())); // what a C caller would pass
}

// Three-digit groups with a separator between them, as setDeviceIP expects them; sometimes with
// something trailing.
std::string threeDigitGroups(FuzzedDataProvider& input, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char group[8];
        std::snprintf(group, sizeof group, "%s%03u", i == 0 ? "" : ".", input.ConsumeIntegral<uint8_t>());
        text += group;
    }
    return text + consumeText(input, 4);
}

std::string normalised(std::string text) {
    text.push_back('\0');
    TCPIP::normaliseAddress(text.data());
    return text.c_str();
}

bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Four dot-separated groups of decimal digits, any number of them, each worth at most 255.
bool decimalGroups(const std::string& text, unsigned* values) {
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t end = i < 3 ? text.find('.', start) : text.size();
        if (end == std::string::npos) {
            return false;
        }
        const std::string group = text.substr(start, end - start);
        const size_t first = group.find_first_not_of('0');
        if (!allDigits(group) || (first != std::string::npos && group.size() - first > 3)) {
            return false;
        }
        values[i] = first == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(group.substr(first)));
        if (values[i] > 255) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// count groups of exactly three digits, each worth at most 255, a non-digit between them; anything may
// follow the last.
bool spellsGroups(const std::string& text, int count) {
    if (text.size() < static_cast<size_t>(count * 4 - 1)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const std::string group = text.substr(static_cast<size_t>(i) * 4, 3);
        if (!allDigits(group) || std::stoul(group) > 255) {
            return false;
        }
        if (i + 1 < count && std::isdigit(static_cast<unsigned char>(text[static_cast<size_t>(i) * 4 + 3]))) {
            return false;
        }
    }
    return true;
}

// A list entry made from a datagram names its sender and the hardware address the datagram carries.
void checkEntry(const char* entry, const sockaddr_in& sender, const uint8_t* datagram) {
    check(std::strlen(entry) == static_cast<size_t>(kEntryTextLength), "entry length");
    check(entry[kTabAt] == '\t' && entry[kEntryTextLength - 1] == '\n', "entry separators");
    in_addr parsed{};
    const std::string address = normalised(std::string(entry, kTabAt));
    check(inet_pton(AF_INET, address.c_str(), &parsed) == 1 && parsed.s_addr == sender.sin_addr.s_addr,
          "entry address");
    unsigned hardware[kHardwareSize];
    check(std::sscanf(entry + kHardwareAt, "%2x.%2x.%2x.%2x.%2x.%2x", &hardware[0], &hardware[1],
                      &hardware[2], &hardware[3], &hardware[4], &hardware[5]) == kHardwareSize,
          "entry hardware address form");
    for (int i = 0; i < kHardwareSize; ++i) {
        check(hardware[i] == datagram[kHardwareInDatagram + i], "entry hardware address");
    }
}

void fuzzSearchAnswers(FuzzedDataProvider& input) {
    clearDeviceLists();
    TCPIP link;
    int devices = 0;
    const int datagrams = input.ConsumeIntegralInRange(0, kMaxDatagrams);
    for (int i = 0; i < datagrams && input.remaining_bytes() > 0; ++i) {
        sockaddr_in sender{};
        sender.sin_family = AF_INET;
        sender.sin_addr.s_addr = input.ConsumeIntegral<uint32_t>();
        const std::string datagram = input.ConsumeRandomLengthString(kMaxDatagramSize);
        const auto* bytes = reinterpret_cast<const uint8_t*>(datagram.data());
        const int before = devices;
        devices = link.addSearchAnswer(bytes, static_cast<long>(datagram.size()), sender, devices, devs);
        check(devices == before || devices == before + 1, "one answer, one entry at most");
        check(devices <= kMaxListedDevices, "list bounds");
        if (devices > before) {
            check(devs[before] == deviceList + before * kDeviceEntrySize && devs[devices] == nullptr,
                  "entry pointers");
            checkEntry(devs[before], sender, bytes);
        }
    }

    // An entry passed as a link name names the device's address (no network here, so it fails).
    if (devices > 0) {
        socketsAsked = 0;
        TCPIP byEntry;
        check(byEntry.oeffneAnschluss(devs[devices - 1]) == TransportResult::Failed && socketsAsked == 1,
              "an entry opens its device's address");
    }

    // The entries read back as the hardware field (setMac) and the address (setIp) of device n.
    const int device = input.ConsumeIntegralInRange(-1, kMaxListedDevices + 2);
    const bool listed = device >= 1 && device <= devices;
    char text[kTextSize] = {};
    setMac(text, device);
    check(listed == (std::strcmp(errtxt, "wrong address format") != 0), "setMac finds exactly the entries");
    if (listed) {
        check(std::memcmp(text + kSetMacFirst, devs[device - 1] + kHardwareAt, kSetMacFieldSize) == 0 &&
                  text[kSetMacFirst + kSetMacFieldSize] == '\0',
              "setMac field");
    }
    std::snprintf(text, sizeof text, "%s", consumeText(input, kTextSize - 1).c_str());
    const std::string given = text;
    setIp(text, device);
    const std::string expected =
        listed ? normalised(std::string(devs[device - 1], kTabAt)) : normalised(given);
    check(expected == text, "setIp address");
}

void fuzzAddressText(FuzzedDataProvider& input) {
    const std::string text = consumeText(input, kTextSize - 1);
    const std::string once = normalised(text);
    check(once.size() <= text.size(), "normalising only removes");
    check(normalised(once) == once, "normalising twice changes nothing more");
    // Four decimal groups of any width, each at most 255, read as the address they spell.
    unsigned values[4];
    if (decimalGroups(text, values)) {
        char expected[INET_ADDRSTRLEN];
        std::snprintf(expected, sizeof expected, "%u.%u.%u.%u", values[0], values[1], values[2], values[3]);
        check(once == expected, "dotted address without leading zeros");
    }
    // Opening a link by this name: whatever the text, it fails here without a network.
    TCPIP link;
    std::string name = text;
    check(link.oeffneAnschluss(name.data()) == TransportResult::Failed, "no link without a network");
}

void fuzzDeviceAddress(FuzzedDataProvider& input) {
    const bool dhcp = input.ConsumeBool();
    const bool wellFormed = input.ConsumeBool();
    std::string address = dhcp ? (input.ConsumeBool() ? "dhcp" : "DHCP")
                               : (wellFormed ? threeDigitGroups(input, 4) : consumeText(input, 24));
    std::string hardware = wellFormed ? threeDigitGroups(input, kHardwareSize) : consumeText(input, 32);
    std::string gateway = wellFormed ? threeDigitGroups(input, 4) : consumeText(input, 24);
    std::string mask = wellFormed ? threeDigitGroups(input, 4) : consumeText(input, 24);
    socketsAsked = 0;
    const int code = setDeviceIP(address.data(), hardware.data(), gateway.data(), mask.data());
    check(code == DRAVLINK_IP_NOT_SET, "no device answers here");
    const bool sendable = spellsGroups(hardware, kHardwareSize) &&
                          (strcasecmp(address.c_str(), "DHCP") == 0 ||
                           (spellsGroups(address, 4) && spellsGroups(gateway, 4) && spellsGroups(mask, 4)));
    check(sendable == (socketsAsked > 0), "exactly the well-formed groups are sent");
    check(!wellFormed || sendable, "generated groups are well-formed");
}

void fuzzSendTime(FuzzedDataProvider& input) {
    std::string sendTime = consumeText(input, 16);
    std::string address = consumeText(input, 24);
    const bool withAddress = input.ConsumeBool();
    socketsAsked = 0;
    const int code = _set_tcpipTimeout(sendTime.data(), withAddress ? address.data() : nullptr);
    const bool acceptable = allDigits(sendTime) && sendTime.size() <= kMaxSendTimeDigits;
    check(acceptable ? code == DRAVLINK_WRONG_KIND : code == DRAVLINK_FUNCTION_ERROR && socketsAsked == 0,
          "only a digit send time goes to the device");
}

void fuzzHardwareText(FuzzedDataProvider& input) {
    std::string source = consumeText(input, kTextSize - 1);
    char destination[kTextSize] = "unchanged";
    setMacNew(destination, source.data());
    if (!source.empty() && source[0] == '\t') {
        check(source.compare(1, kSetMacFieldSize, destination) == 0, "setMacNew copies behind the tab");
    } else {
        check(std::strcmp(errtxt, "wrong address format") == 0 && std::strcmp(destination, "unchanged") == 0,
              "setMacNew refuses a text without its tab");
    }
}

} // namespace

// Every socket the code under test asks for is refused, so the network paths fail at once and silently.
extern "C" int socket(int, int, int) {
    ++socketsAsked;
    errno = EACCES;
    return -1;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("DRAVLINK_DEVICE_PASSWORD", "fuzz", 1); // lets the DHCP path run up to its socket
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0:
        fuzzSearchAnswers(input);
        break;
    case 1:
        fuzzAddressText(input);
        break;
    case 2:
        fuzzDeviceAddress(input);
        break;
    case 3:
        fuzzSendTime(input);
        break;
    default:
        fuzzHardwareText(input);
        break;
    }
    return 0;
}
