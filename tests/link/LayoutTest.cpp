// The exported link classes are used by hosts compiled against an older header: their size and the
// offsets of their members must not move by accident. A deliberate change updates this table (and the
// library's major version).
#include <gtest/gtest.h>

#include "COM_PORT.h"
#include "RS485.h"
#include "TCPIP.h"
#include "USB.h"

namespace {

template <typename Object, typename Member> size_t offsetIn(const Object& object, const Member& member) {
    return static_cast<size_t>(reinterpret_cast<const char*>(&member) -
                               reinterpret_cast<const char*>(&object));
}

TEST(LayoutTest, ExportedClassesKeepTheirSizeAndMemberOffsets) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the table holds the x86-64 layout";
#endif
    EXPECT_EQ(sizeof(USERINST), 3848u);
    EXPECT_EQ(sizeof(STXETX), 3864u);
    EXPECT_EQ(sizeof(COM_PORT), 3872u);
    EXPECT_EQ(sizeof(RS485), 3872u);
    EXPECT_EQ(sizeof(USB), 3864u);
    EXPECT_EQ(sizeof(TCPIP), 3896u);

    const TCPIP link;
    const struct {
        const char* member;
        size_t offset;
        size_t expected;
    } members[] = {
        {"portName", offsetIn(link, link.portName), 8},
        {"baud", offsetIn(link, link.baud), 112},
        {"rs485Mode", offsetIn(link, link.rs485Mode), 120},
        {"udpPort", offsetIn(link, link.udpPort), 124},
        {"tcpPort", offsetIn(link, link.tcpPort), 128},
        {"rxBuffer", offsetIn(link, link.rxBuffer), 136},
        {"currentText", offsetIn(link, link.currentText), 144},
        {"timeout", offsetIn(link, link.timeout), 244},
        {"linkTexts", offsetIn(link, link.linkTexts), 248},
        {"sendTicks", offsetIn(link, link.sendTicks), 3848},
        {"socketHandle", offsetIn(link, link.socketHandle), 3860},
        {"tcpAddress", offsetIn(link, link.tcpAddress), 3864},
        {"udpAddress", offsetIn(link, link.udpAddress), 3880},
    };
    for (const auto& m : members) {
        EXPECT_EQ(m.offset, m.expected) << m.member;
    }
}

} // namespace
