// The one parser of port names: the kind the library opens a name as, and the number of a COM name.
#include "PortName.h"

#include <gtest/gtest.h>

namespace {

TEST(PortNameTest, EveryFormOfNameGetsItsKindAndOnlyAWholeComNameItsNumber) {
    const struct {
        const char* text;
        PortKind kind;
        unsigned long comNumber;
    } cases[] = {
        {"COM3", PortKind::Serial, 3},
        {"com12", PortKind::Serial, 12},
        {"COM03", PortKind::Serial, 3},
        {"COM999999999", PortKind::Serial, PortName::kMaxComNumber},
        {"COM1234567890", PortKind::Serial, 0}, // ten digits: no number, though the library opens it serial
        {"COM0", PortKind::Serial, 0},
        {"COM", PortKind::Serial, 0},
        {"COM3x", PortKind::Serial, 0},
        {"CO", PortKind::Serial, 0},
        {"/dev/ttyUSB0", PortKind::Serial, 0},
        {"USB", PortKind::Usb, 0},
        {"us", PortKind::Usb, 0},
        {"RS485", PortKind::Rs485, 0},
        {"rs48", PortKind::Rs485, 0},
        {"192.168.1.10", PortKind::Network, 0},
        {"", PortKind::Network, 0},
        {"XYZ", PortKind::Invalid, 0},
        {"C", PortKind::Invalid, 0},
    };
    for (const auto& c : cases) {
        const PortName name = PortName::parse(c.text);
        EXPECT_EQ(name.kind(), c.kind) << '"' << c.text << '"';
        EXPECT_EQ(name.comNumber(), c.comNumber) << '"' << c.text << '"';
        EXPECT_EQ(name.isCom(), c.comNumber != 0) << '"' << c.text << '"';
        EXPECT_EQ(name.isDevicePath(), c.text[0] == '/') << '"' << c.text << '"';
    }
}

} // namespace
