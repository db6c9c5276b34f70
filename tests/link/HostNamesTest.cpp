// A host includes the installed headers beside its own code: they bring the C interface and the exported
// classes, and neither a name of the library's internals nor the system's socket headers.
#include "COM_PORT.h"
#include "RS485.h"
#include "STXETX.h"
#include "TCPIP.h"
#include "USB.h"
#include "USERINST.h"
#include "dravlink.h"

#include <type_traits>

// Names of the library's own code that a host is free to use for its own things.
constexpr int kStx = 'S';
constexpr int kEtx = 'E';
constexpr int kAck = 'A';
constexpr int kNak = 'N';
constexpr int kSyn = 'Y';
constexpr int kFrameBufferSize = 1;
constexpr int kMaxCommandLength = 2;
constexpr int kMaxReceiveCapacity = 3;
constexpr int kPortNameSize = 4;
constexpr int kStatusTextSize = 5;
constexpr int kLinkTextCount = 6;
constexpr int kLinkTextSize = 7;
constexpr int kDefaultTimeoutMs = 8;
constexpr int kDefaultSerialBaud = 9;
constexpr int kDefaultTcpPort = 10;
constexpr int kDefaultUdpPort = 11;
constexpr int kDeviceCommandPort = 12;
constexpr int kDeviceGroup = 13;
constexpr int kDeviceEntrySize = 14;
constexpr int kMaxListedDevices = 15;
constexpr int kUdpAnswerSize = 16;
constexpr int kDeviceEntryEnd = 17;
enum class TransportResult { Mine };
struct SerialDevice {
    int mine;
};
namespace Status {
constexpr int Ok = 18;
}

namespace {

template <typename T, typename = void> struct IsComplete : std::false_type {};
template <typename T> struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};
// Asked before anything else is included: the installed headers alone would have made it complete.
constexpr bool kSocketHeadersCame = IsComplete<sockaddr_in>::value;

} // namespace

#include <gtest/gtest.h>

namespace {

TEST(HostNamesTest, TheInstalledHeadersLeaveTheHostItsOwnNamesAndNoSocketHeaders) {
    EXPECT_FALSE(kSocketHeadersCame);
    const int mine[] = {kStx,
                        kEtx,
                        kAck,
                        kNak,
                        kSyn,
                        kFrameBufferSize,
                        kMaxCommandLength,
                        kMaxReceiveCapacity,
                        kPortNameSize,
                        kStatusTextSize,
                        kLinkTextCount,
                        kLinkTextSize,
                        kDefaultTimeoutMs,
                        kDefaultSerialBaud,
                        kDefaultTcpPort,
                        kDefaultUdpPort,
                        kDeviceCommandPort,
                        kDeviceGroup,
                        kDeviceEntrySize,
                        kMaxListedDevices,
                        kUdpAnswerSize,
                        kDeviceEntryEnd,
                        Status::Ok,
                        SerialDevice{19}.mine,
                        static_cast<int>(TransportResult::Mine)};
    EXPECT_EQ(sizeof mine / sizeof mine[0], 25u);
    EXPECT_EQ(sizeof(TCPIP::tcpAddress), 16u) << "the bytes of one IPv4 socket address";
    EXPECT_EQ(static_cast<int>(USERINST::TransportResult::Failed), 3);
}

} // namespace
