// Status texts of the library and of a link, and the version text.
#include <cstring>
#include <string>

#include "LinkTestSupport.h"
#include "TempmonVersion.h"
#include "USB.h"

namespace {

TEST(StatusTextTest, ReplacedTextServesBothTimeoutCodes) {
    char text[] = "Zeitueberschreitung";
    EXPECT_EQ(setErrTxt(text, 104), 0);
    EXPECT_STREQ(errtxt, "operation succesful");
    // A USB link never receives, so this request runs into code 104 without hardware. The replaced
    // text then has to show up in errtxt and errTxt alike.
    ASSERT_EQ(openPort(name("USB")), 0);
    char answer[8];
    int length = sizeof answer;
    EXPECT_EQ(request(name("USB"), name("1"), 1, answer, &length), 104);
    EXPECT_STREQ(errtxt, "Zeitueberschreitung");
    char copy[100];
    EXPECT_EQ(errTxt(copy), 0);
    EXPECT_STREQ(copy, "Zeitueberschreitung");
    // The text is shared by the whole process, so the replacement must not stay for later tests;
    // it is set back through -1, the other timeout code.
    setErrTxt(name("timeout"), -1);
    closeAllLinks();
}

TEST(StatusTextTest, FixedTextsCannotBeReplacedAndLongTextsAreCut) {
    setErrTxt(name("never shown"), 116);
    setErrTxt(name("never shown"), 107);
    ASSERT_EQ(openPort(name("USB")), 0);
    EXPECT_EQ(clearBuffer(name("USB")), 0);
    EXPECT_EQ(setTcpPort(missingName(), 1), 107);
    EXPECT_STREQ(errtxt, "Function specific error");

    // A text has 100 characters of room including its terminator, so 150 letters are cut to 99.
    std::string longText(150, 'L');
    setErrTxt(longText.data(), 101);
    // With no link left, closePort fails with 101 and so brings up the replaced text.
    closeAllLinks();
    EXPECT_EQ(closePort(name("USB")), 101);
    EXPECT_EQ(std::string(errtxt), std::string(99, 'L'));
    char copy[100];
    errTxt(copy);
    EXPECT_EQ(std::strlen(copy), 99u);
    setErrTxt(name("port error"), 101);
}

// A replaced 108 text serves the settings functions; the empty open-link lists keep their own text.
TEST(StatusTextTest, EmptyOpenLinkListsKeepTheirOwnText) {
    setErrTxt(name("kein Geraet"), 108);
    EXPECT_EQ(setTimeout(name("COM1"), 5), 108);
    EXPECT_STREQ(errtxt, "kein Geraet");
    char* names[2] = {};
    EXPECT_EQ(_getOpenedDevices(names, 1), 108);
    EXPECT_STREQ(errtxt, "no device found!");
    // Puts "kein Geraet" back into errtxt; otherwise the check after getOpenedDevicesVB could pass
    // on the text left by _getOpenedDevices.
    setTimeout(name("COM1"), 5);
    char text[8] = "x";
    EXPECT_EQ(getOpenedDevicesVB(text, sizeof text), 108);
    EXPECT_STREQ(errtxt, "no device found!");
    EXPECT_STREQ(text, "");
    setErrTxt(name("no device found!"), 108);
}

TEST(StatusTextTest, LinkTextsFollowTheirOwnTable) {
    USB link;
    struct Case {
        int code;
        int result;
        const char* text;
    } cases[] = {{0, 0, "OK!"},
                 {116, 0, ""},
                 {104, 104, "Timeout!"},
                 {-1, -1, "Timeout!"},
                 {114, 0, "Device succsessfully configured"},
                 {107, 107, "Function specific error"},
                 {-2, -2, "Port is not opened!"},
                 {99, 99, "Unknown error"}};
    // state returns 0 for 0, 114 and 116, and the code itself for the other rows, the unknown 99
    // included.
    for (const Case& c : cases) {
        EXPECT_EQ(link.state(c.code), c.result) << c.code;
        EXPECT_STREQ(link.currentText, c.text) << c.code;
    }
    std::string longText(300, 'T');
    link.setErrTxt(104, longText.data());
    link.state(104);
    EXPECT_EQ(std::string(link.currentText), std::string(99, 'T'));
}

// Copies of a link are member-wise except for the receive buffer, which each copy owns.
TEST(LinkClassTest, CopiesOwnTheirReceiveBuffers) {
    USB original;
    original.setTimeout(7);
    USB copy(original);
    USB assigned;
    assigned = copy;
    // One buffer shared by two links would let each overwrite what the other received. The timeout
    // of 7 must still travel through both the copy and the assignment.
    EXPECT_NE(copy.rxBuffer, original.rxBuffer);
    EXPECT_NE(assigned.rxBuffer, copy.rxBuffer);
    EXPECT_EQ(assigned.timeout, 7u);
}

TEST(StatusTextTest, VersionNeedsRoomForItsTerminator) {
    const std::string version = "Dravlink Version " TEMPMON_VERSION;
    char text[32] = "old";
    // size leaves no room for the terminator, so nothing is written at all; size + 1 is the
    // smallest that fits.
    EXPECT_EQ(dravlink_version(text, static_cast<unsigned>(version.size())), -1);
    EXPECT_STREQ(text, "old");
    EXPECT_EQ(dravlink_version(text, static_cast<unsigned>(version.size() + 1)), 0);
    EXPECT_EQ(text, version);
}

} // namespace
