// Address and hardware-address texts: no network involved.
#include "dravlink.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(AddressTextTest, SetIpRemovesLeadingZerosOfEveryGroup) {
    struct Case {
        const char* given;
        const char* expected;
    };
    for (Case c : {Case{"192.168.001.010", "192.168.1.10"}, Case{"010.000.000.001", "10.0.0.1"},
                   Case{"127.0.0.1", "127.0.0.1"}, Case{"000.000.000.000", "0.0.0.0"},
                   Case{"100.200.090.009", "100.200.90.9"}}) {
        // setIp rewrites the text in place, so each call gets a fresh writable copy.
        char address[32];
        std::snprintf(address, sizeof address, "%s", c.given);
        EXPECT_EQ(setIp(address, 0), 0);
        EXPECT_STREQ(address, c.expected) << c.given;
        // Without a search result a device number copies nothing.
        std::snprintf(address, sizeof address, "%s", c.given);
        EXPECT_EQ(setIp(address, 3), 0);
        EXPECT_STREQ(address, c.expected) << c.given;
    }
}

TEST(AddressTextTest, HardwareAddressHelpersNeedSomethingToCopy) {
    char destination[32] = "unchanged";
    char source[] = "\t00.11.22.aa.bb.cc\n";
    EXPECT_EQ(setMacNew(destination, source), 0);
    // The copy starts after the tab and keeps the newline.
    EXPECT_STREQ(destination, "00.11.22.aa.bb.cc\n");

    char noTab[] = "00.11.22.aa.bb.cc\n";
    // Without a tab the return value is still 0; only errtxt tells that the address was refused.
    // The same holds for setMac below, which also empties the text.
    EXPECT_EQ(setMacNew(destination, noTab), 0);
    EXPECT_STREQ(errtxt, "wrong address format");

    char text[32] = "filled";
    EXPECT_EQ(setMac(text, 1), 0) << "no search has run";
    EXPECT_EQ(text[0], '\0');
    EXPECT_STREQ(errtxt, "wrong address format");
}

} // namespace
