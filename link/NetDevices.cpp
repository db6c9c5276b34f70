// Network device search and configuration exports, each on a temporary TCPIP instance that lives for
// the one call, plus the network-specific link settings.
#include "DeviceCommands.h"
#include "ErrorTexts.h"
#include "LinkClock.h"
#include "LinkTable.h"
#include "NetAddress.h"
#include "NetworkSeam.h"
#include "StatusCodes.h"
#include "TCPIP.h"
#include "dravlink.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <strings.h>
#ifdef _WIN32
#include <windows.h>
#define explicit_bzero SecureZeroMemory // a clearing the compiler keeps, as explicit_bzero is
#endif

namespace {

// The device server's configuration password: a setting of the host, never built in.
constexpr const char* kPasswordVariable = "DRAVLINK_DEVICE_PASSWORD";
constexpr size_t kPasswordSize = 4;

// These group counts are both the number of values readGroups() parses and the number of bytes
// added to a message, so buffers passed along with them need exactly that many elements.
constexpr int kIpv4Groups = 4;
constexpr int kHardwareGroups = 6;
constexpr int kGroupStep = 4; // three digits and a separator
constexpr int kAddressFieldSize = 15;
constexpr int kHardwareFieldAt = 16;   // behind the address and its tab
constexpr int kHardwareFieldSize = 18; // 17 characters and the line feed
constexpr int kSetMacLineFeedAt = 22;
constexpr int kRestartPauseMs = 100;
// With the pause before each search, a device that stays silent is given up after 30 seconds at
// the earliest, plus the time the requests themselves take.
constexpr int kComebackTries = 30;
constexpr int kComebackPauseMs = 1000;
constexpr int kAcceptedAt = 23;
constexpr const char* kAccepted = "Succes";
constexpr size_t kMaxSendTimeDigits = 9;
// The longest send time command takes 34 bytes: 23 characters of text, 9 digits, the line feed and
// the terminator. The baud command reaches 42 with a 20-digit rate.
constexpr int kCommandSize = 64;

enum MessageType : unsigned char { kSearch = 1, kSetAddress = 3, kRestart = 5, kSwitchToDhcp = 7 };

// A configuration datagram: header "DIGI", type and payload length big-endian, then the payload.
class DeviceMessage {
public:
    // The type field is two bytes wide, and its high byte stays 0 because the types fit in one.
    // The length is written here too, so the header is already consistent before the first add().
    explicit DeviceMessage(MessageType type) : length_(kHeaderSize) {
        std::memcpy(bytes_, kMagic, kMagicSize);
        bytes_[kMagicSize] = 0;
        bytes_[kMagicSize + 1] = type;
        setPayloadLength();
    }
    ~DeviceMessage() { explicit_bzero(bytes_, sizeof bytes_); } // the DHCP message holds the password
    // Payload bytes go out in the order of the add() calls, so that order is the message layout.
    // The header length is renewed each time, which leaves the message ready to send after any
    // call.
    void add(const unsigned char* data, int count) {
        std::memcpy(bytes_ + length_, data, static_cast<size_t>(count));
        length_ += count;
        setPayloadLength();
    }
    void add(unsigned char byte) { add(&byte, 1); }
    char* data() { return reinterpret_cast<char*>(bytes_); }
    unsigned length() const { return static_cast<unsigned>(length_); }

private:
    static constexpr const char* kMagic = "DIGI";
    static constexpr int kMagicSize = 4;
    static constexpr int kHeaderSize = 8;
    // The 27 bytes are those of the fixed address message: header 8, three IPv4 addresses 12,
    // hardware address 6 and the closing byte. A longer message needs a larger capacity here.
    static constexpr int kCapacity = 64; // the longest message has 27 bytes

    void setPayloadLength() {
        // The length leaves out the 8 header bytes: a message of 27 bytes carries 19, stored as 0
        // in byte 6 and 19 in byte 7.
        const int payload = length_ - kHeaderSize;
        bytes_[kHeaderSize - 2] = static_cast<unsigned char>(payload >> 8);
        bytes_[kHeaderSize - 1] = static_cast<unsigned char>(payload);
    }

    unsigned char bytes_[kCapacity];
    int length_;
};

// Reads count numbers written as three decimal digits 4 characters apart (192.168.001.010); false
// when the text is not in that form, so that nothing is sent for a malformed argument.
bool readGroups(const char* text, int count, unsigned char* values) {
    // The last group has no separator behind it, so four groups need 15 characters and six need
    // 23. Text beyond that is ignored, which lets padded strings through. Hardware addresses are
    // read as decimal groups as well, not as hexadecimal.
    if (isMissingName(text) || std::strlen(text) < static_cast<size_t>(count * kGroupStep - 1)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const char* group = text + i * kGroupStep;
        int value = 0;
        for (int digit = 0; digit < 3; ++digit) {
            if (!std::isdigit(static_cast<unsigned char>(group[digit]))) {
                return false;
            }
            value = value * 10 + (group[digit] - '0');
        }
        // Three digits reach 999, so the byte range is checked before the value is narrowed.
        // Between groups any character but a digit is accepted as separator; the last group has
        // none to check.
        if (value > 255 || (i + 1 < count && std::isdigit(static_cast<unsigned char>(group[3])))) {
            return false;
        }
        values[i] = static_cast<unsigned char>(value);
    }
    return true;
}

bool answered(TCPIP& device, DeviceMessage& message, char* answer) {
    // Clearing first keeps the previous answer from being taken for this one when the buffer is
    // reused. The caller's buffer must have kUdpAnswerSize bytes, since the pointer carries no
    // size.
    std::memset(answer, 0, kUdpAnswerSize);
    return device.udpRequest(message.data(), message.length(), answer) == 0;
}

// After a restart the device is back once it answers a search for its own hardware address.
bool awaitComeback(TCPIP& device, const unsigned char* hardware, char* answer) {
    DeviceMessage search(kSearch);
    search.add(hardware, kHardwareGroups);
    for (int i = 0; i < kComebackTries; ++i) {
        // The pause comes before the search, so the device gets a second to go down and start
        // again before it is first asked.
        sleepMs(kComebackPauseMs);
        if (answered(device, search, answer)) {
            return true;
        }
    }
    return false;
}

// Sets the address, then restarts the device and waits until it answers again. Success is reported
// as DRAVLINK_CONFIGURED, not as DRAVLINK_OK. A refused setting gives DRAVLINK_DEVICE_ERROR and
// sends no restart; silence at any step gives DRAVLINK_IP_NOT_SET.
int setFixedAddress(const unsigned char* address, const unsigned char* mask, const unsigned char* gateway,
                    const unsigned char* hardware) {
    TCPIP device;
    char answer[kUdpAnswerSize];
    DeviceMessage fixed(kSetAddress);
    fixed.add(address, kIpv4Groups);
    fixed.add(mask, kIpv4Groups);
    fixed.add(gateway, kIpv4Groups);
    fixed.add(hardware, kHardwareGroups);
    fixed.add(0); // no password
    if (!answered(device, fixed, answer)) {
        return reportError(DRAVLINK_IP_NOT_SET);
    }
    // This must be read before the restart request, which reuses the answer buffer. Only the six
    // characters of kAccepted are compared, so a longer word starting with them matches too. A
    // short answer fails, because the rest of the buffer is zero.
    const bool accepted = std::memcmp(answer + kAcceptedAt, kAccepted, std::strlen(kAccepted)) == 0;
    sleepMs(kRestartPauseMs);
    if (!accepted) {
        return reportError(DRAVLINK_DEVICE_ERROR);
    }
    DeviceMessage restart(kRestart);
    restart.add(hardware, kHardwareGroups);
    restart.add(0);
    if (!answered(device, restart, answer) || !awaitComeback(device, hardware, answer)) {
        return reportError(DRAVLINK_IP_NOT_SET);
    }
    return reportError(DRAVLINK_CONFIGURED);
}

int switchToDhcp(const unsigned char* hardware) {
    const char* password = std::getenv(kPasswordVariable);
    if (password == nullptr || std::strlen(password) != kPasswordSize) {
        return reportError(DRAVLINK_FUNCTION_ERROR); // nothing is sent without the configured password
    }
    TCPIP device;
    char answer[kUdpAnswerSize];
    DeviceMessage dhcp(kSwitchToDhcp);
    dhcp.add(1);
    dhcp.add(hardware, kHardwareGroups);
    // The password goes out behind its own length, so this byte and the length check above must
    // stay in step.
    dhcp.add(static_cast<unsigned char>(kPasswordSize));
    dhcp.add(reinterpret_cast<const unsigned char*>(password), kPasswordSize);
    DeviceMessage restart(kRestart);
    restart.add(hardware, kHardwareGroups);
    restart.add(0);
    // The && chain fixes the order: the restart is sent only after the DHCP message was answered,
    // and the wait starts only after the restart was answered.
    const bool back = answered(device, dhcp, answer) && answered(device, restart, answer) &&
                      awaitComeback(device, hardware, answer);
    return reportError(back ? DRAVLINK_OK : DRAVLINK_IP_NOT_SET);
}

// Entry device (counted from 1) of the last search, or null when no search filled devs or its list
// ends before that entry.
const char* searchEntry(int device) {
    // The caller must hold deviceListMutex() and keep it while using the result, because a new
    // search clears and refills devs.
    if (device < 1 || device > static_cast<int>(sizeof devs / sizeof devs[0])) {
        return nullptr;
    }
    // The entries in front are checked too, so a pointer behind a gap is never returned: with
    // devs[1] missing, device 3 gives null even if devs[2] is set.
    for (int i = 0; i < device; ++i) {
        if (isMissingName(devs[i])) {
            return nullptr;
        }
    }
    return devs[device - 1];
}

bool onlyDigits(const char* text) {
    if (isMissingName(text)) {
        return false;
    }
    size_t length = std::strlen(text);
    // The digit limit keeps the command built from this text within kCommandSize.
    if (length == 0 || length > kMaxSendTimeDigits) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

// Call with deviceListMutex() held. The lists are cleared first, so that a search that finds
// nothing leaves no entries of an earlier one. Callers take a result of 0 or less as no device.
int runSearch(char* list) {
    clearDeviceLists();
    TCPIP device;
    return device.sucheGeraete(list, devs);
}

TCPIP* networkLink(char* port, int* code) {
    USERINST* link = findLink(port);
    if (link == nullptr) {
        *code = DRAVLINK_NOT_OPEN;
        return nullptr;
    }
    // The table holds links of several kinds; the cast gives null for one that is not a network
    // link, which is told apart from a name that is not open.
    auto* network = dynamic_cast<TCPIP*>(link);
    *code = network == nullptr ? DRAVLINK_WRONG_KIND : DRAVLINK_OK;
    return network;
}

bool validPort(int number) {
    return number > 0 && number <= 65535;
}

// The checks both port setters share: a name, an open network link, a usable number.
TCPIP* networkLinkForPortSetting(char* port, int number, int* code) {
    if (isMissingName(port)) {
        *code = DRAVLINK_FUNCTION_ERROR;
        return nullptr;
    }
    // The link is looked up before the number is judged, so a bad number on a closed link reports
    // DRAVLINK_NOT_OPEN.
    TCPIP* network = networkLink(port, code);
    if (network != nullptr && !validPort(number)) {
        *code = DRAVLINK_FUNCTION_ERROR;
        return nullptr;
    }
    return network;
}

} // namespace

int _showDeviceList(char* text) {
    // The lock spans the search and the copy below, so that no other search can change deviceList
    // in between. The response lock is taken inside it; code that needs both must keep this order.
    const std::lock_guard<std::recursive_mutex> lock(deviceListMutex());
    const bool ownList = text == deviceList || isMissingName(text);
    const int devices = runSearch(ownList ? nullptr : text);
    if (devices <= 0) {
        return reportError(DRAVLINK_NO_DEVICE);
    }
    {
        // Only the first kDeviceEntrySize bytes of the list go to response, room for one entry,
        // however many devices were found.
        const std::lock_guard<std::mutex> responseLock(responseMutex());
        std::memcpy(response, deviceList, kDeviceEntrySize);
    }
    return reportError(DRAVLINK_OK);
}

int showDeviceListVB(char* text, int* count) {
    const std::lock_guard<std::recursive_mutex> lock(deviceListMutex());
    const int devices = runSearch(nullptr);
    if (!isMissingName(text) && text != deviceList) {
        // strcat needs a terminated start, and this also leaves the text empty when no device is
        // found. The caller's buffer must hold all entries joined together.
        text[0] = '\0';
        for (int i = 0; i < devices; ++i) {
            std::strcat(text, devs[i]); // each entry ends with its line feed
        }
    }
    if (count != nullptr) {
        *count = devices > 0 ? devices : 0;
    }
    return reportError(devices > 0 ? DRAVLINK_OK : DRAVLINK_NO_DEVICE);
}

int setDeviceIP(char* address, char* hardwareAddress, char* gateway, char* mask) {
    unsigned char hardware[kHardwareGroups];
    // The hardware address is parsed first because both ways of setting the address send it to
    // name the device. With "DHCP" the gateway and mask are not looked at.
    if (!readGroups(hardwareAddress, kHardwareGroups, hardware) || isMissingName(address)) {
        return reportError(DRAVLINK_IP_NOT_SET);
    }
    if (strcasecmp(address, "DHCP") == 0) {
        return switchToDhcp(hardware);
    }
    unsigned char ip[kIpv4Groups];
    unsigned char subnet[kIpv4Groups];
    unsigned char router[kIpv4Groups];
    if (!readGroups(address, kIpv4Groups, ip) || !readGroups(mask, kIpv4Groups, subnet) ||
        !readGroups(gateway, kIpv4Groups, router)) {
        return reportError(DRAVLINK_IP_NOT_SET);
    }
    // Mind the order: this function receives the gateway before the mask, while setFixedAddress()
    // takes the mask first.
    return setFixedAddress(ip, subnet, router, hardware);
}

int setIp(char* address, int device) {
    if (isMissingName(address)) {
        return 0;
    }
    const std::lock_guard<std::recursive_mutex> lock(deviceListMutex());
    const char* entry = searchEntry(device);
    if (entry != nullptr && !std::isalpha(static_cast<unsigned char>(entry[0]))) {
        const size_t length = strnlen(entry, kAddressFieldSize);
        std::memcpy(address, entry, length);
        address[length] = '\0';
    }
    normaliseAddress(address);
    return 0;
}

int _set_tcpipTimeout(char* sendTime, char* address) {
    // The value becomes part of a device command line: anything but digits could add commands of its own.
    if (!onlyDigits(sendTime)) {
        return reportError(DRAVLINK_FUNCTION_ERROR);
    }
    char sendTimeCommand[kCommandSize];
    std::snprintf(sendTimeCommand, sizeof sendTimeCommand, "set tcpserial sendtime=%s\n", sendTime);
    const char* const commands[] = {"set tcpserial buffered=on\n", "set tcpserial sendcount=1002\n",
                                    sendTimeCommand};
    return reportError(sendDeviceCommands(isMissingName(address) ? nullptr : address, commands,
                                          static_cast<int>(std::size(commands))));
}

int setMac(char* text, int device) {
    if (isMissingName(text)) {
        return reportError(DRAVLINK_WRONG_ADDRESS_FORMAT);
    }
    // Cleared before the lookup, so that a failure leaves an empty text.
    text[0] = '\0';
    const std::lock_guard<std::recursive_mutex> lock(deviceListMutex());
    const char* entry = searchEntry(device);
    // An entry needs its full 34 characters, 16 in front of the hardware address and 18 from there
    // on, or the copy would read past its end.
    if (entry == nullptr || strnlen(entry, kHardwareFieldAt + kHardwareFieldSize) <
                                static_cast<size_t>(kHardwareFieldAt + kHardwareFieldSize)) {
        return reportError(DRAVLINK_WRONG_ADDRESS_FORMAT);
    }
    // Right-aligned for fixed-length strings: the line feed at 22, the terminator behind it.
    text[kSetMacLineFeedAt + 1] = '\0';
    // Copies from the back: entry[33] goes to text[22] and, last, entry[16] to text[5]. The text
    // needs 24 bytes, and positions 1 to 4 keep what they held.
    for (int i = 0; i < kHardwareFieldSize; ++i) {
        text[kSetMacLineFeedAt - i] = entry[kHardwareFieldAt + kHardwareFieldSize - 1 - i];
    }
    return reportError(DRAVLINK_OK);
}

int setMacNew(char* destination, char* source) {
    if (isMissingName(destination) || isMissingName(source) || source[0] != '\t') {
        return reportError(DRAVLINK_WRONG_ADDRESS_FORMAT);
    }
    // The source starts at the tab in front of the hardware address. At most 18 characters follow,
    // so the destination needs 19 bytes; a shorter source ends the copy early.
    const size_t length = strnlen(source + 1, kHardwareFieldSize);
    std::memcpy(destination, source + 1, length);
    destination[length] = '\0';
    return reportError(DRAVLINK_OK);
}

int _getPort(char* port, unsigned* tcpPort) {
    USERINST* link = findLink(port);
    if (link == nullptr) {
        return reportError(DRAVLINK_NO_DEVICE);
    }
    auto* network = dynamic_cast<TCPIP*>(link);
    if (network == nullptr) {
        return reportError(DRAVLINK_WRONG_KIND);
    }
    // Checked last, so a missing or wrong link is reported ahead of a null pointer.
    if (tcpPort == nullptr) {
        return reportError(DRAVLINK_NULL_POINTER);
    }
    *tcpPort = static_cast<unsigned>(network->tcpPort);
    return reportError(DRAVLINK_OK);
}

int setTcpPort(char* port, int number) {
    int code = 0;
    TCPIP* network = networkLinkForPortSetting(port, number, &code);
    if (network == nullptr) {
        return reportError(code);
    }
    // Connects again at once, to the same address at the new port.
    network->tcpPort = number;
    // The old connection is closed before the new one is tried. If that fails, nothing here
    // restores the former port or connection.
    network->trenneAnschluss();
    return reportError(statusOf(network->oeffneAnschluss(port), TransferStep::Reconnect));
}

int setUdpPort(char* port, int number) {
    int code = 0;
    TCPIP* network = networkLinkForPortSetting(port, number, &code);
    if (network == nullptr) {
        return reportError(code);
    }
    // Unlike setTcpPort(), this does not reconnect the link.
    network->setUDPPort(number);
    return reportError(DRAVLINK_OK);
}

// Returns the code without reportError(), unlike the exports above, so reporting is left to the
// caller.
int sendNetworkBaud(const char* address, unsigned long baud) {
    char command[kCommandSize];
    std::snprintf(command, sizeof command, "set serial baudrate=%lu\n", baud);
    const char* const commands[] = {command};
    return sendDeviceCommands(address, commands, 1);
}
