// readersim and libdravlink checking each other: the library frames and unframes, the simulator answers.
#include "ReaderCommands.h"
#include "SimProcess.h"
#include "dravlink.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Has to agree with the number in port below: mapToCom gets 7, the library gets "COM7".
constexpr int kCom = 7;
constexpr unsigned kTimeoutMs = 300;
constexpr unsigned long kBaud = 230400;
// The longest read here, 64 blocks, gives 64 x 8 = 512 hex digits behind a 7-character head, 519
// in all.
constexpr int kAnswerCapacity = 1024;
constexpr int kMinLoadMs = 100;

// Each test gets a fresh fixture and so its own simulator process: faults and block contents left
// by one test do not reach the next. TearDown runs before the members are destroyed, so the port
// is closed while the simulator still exists.
class SimOverLinkTest : public ::testing::Test {
protected:
    SimProcess sim{{"--family", "RKB", "--min-load-ms", std::to_string(kMinLoadMs), "--temp", "25"}};
    char port[8] = "COM7";

    void SetUp() override {
        // Comes before openPort, which only knows the port by its COM name.
        sim.mapToCom(kCom);
        ASSERT_EQ(openPort(port), 0) << errtxt;
        setBaud(port, kBaud);
        ASSERT_EQ(setTimeout(port, kTimeoutMs), 0);
    }
    void TearDown() override { closePort(port); }

    // Sends one command through the library and returns its code. The answer is filled in whatever
    // the code is, because the fault test also looks at what arrives together with an error.
    int exchange(const std::string& command, std::string& answer) {
        char text[kAnswerCapacity] = {};
        int length = kAnswerCapacity;
        // request takes a writable buffer, so it works on a copy and the caller's command stays
        // const.
        std::string copy = command;
        int code = request(port, copy.data(), static_cast<int>(copy.size()), text, &length);
        answer = text;
        return code;
    }
    std::string answerTo(const std::string& command) {
        std::string answer;
        EXPECT_EQ(exchange(command, answer), 0) << command << ": " << errtxt;
        return answer;
    }
    // Reads count blocks from first and returns only their hex digits, 8 a block with the low byte
    // first. The command carries count - 1: 64 blocks from 28 become 4C121C3Fn. An answer without
    // data yields an empty string.
    std::string readBlocks(int first, int count) {
        char command[16];
        std::snprintf(command, sizeof command, "4C12%02X%02Xn", first, count - 1);
        std::string answer = answerTo(command);
        // Joins the acknowledging A with the y at index 6, so one comparison checks both; indexes
        // 1 to 5 lie between them.
        EXPECT_EQ(answer.substr(0, 1) + answer.substr(6, 1), "Ay") << answer;
        return answer.size() > 7 ? answer.substr(7) : std::string();
    }
};

TEST_F(SimOverLinkTest, IdentifyInventoryReadWriteAndMeasure) {
    EXPECT_NE(answerTo(cmd::kResetReader).find("RKB"), std::string::npos);
    for (const std::string& config : cmd::kConfigureReader) {
        EXPECT_EQ(answerTo(config)[0], 'A');
    }
    EXPECT_EQ(answerTo(cmd::kFieldOn).substr(0, 1) + answerTo(cmd::kFieldOn).substr(7, 1), "Ay");

    std::string inventory = answerTo(cmd::kInventory);
    // The substr below takes 8 characters from index 21, which needs 21 + 8 = 29.
    ASSERT_GE(inventory.size(), 29u);
    EXPECT_EQ(inventory[6], 'y');
    EXPECT_EQ(inventory.substr(21, 8), "3EE00001") << "UID ends E0 3E, then DSFID 00 and AFI 01";

    // 130 blocks from 28 in chunks of 64, 64 and 2; a marked block comes back in its place.
    EXPECT_EQ(sim.control("block 92 CAFEF00D"), "OK CAFEF00D");
    // Drops the set-up commands, so that the comparison below sees just the three reads.
    sim.clearLog();
    std::string blocks = readBlocks(28, 64);
    blocks += readBlocks(92, 64);
    blocks += readBlocks(156, 2);
    ASSERT_EQ(blocks.size(), 130u * 8);
    // Block 92 is the first of the second chunk: 92 - 28 = 64 blocks of 8 digits precede it.
    // CAFEF00D arrives low byte first as 0DF0FECA.
    EXPECT_EQ(blocks.substr(64 * 8, 8), "0DF0FECA");
    EXPECT_EQ(sim.receivedCommands(), (std::vector<std::string>{"4C121C3Fn", "4C125C3Fn", "4C129C01n"}));

    // The data goes out low byte first as well: 78563412 is stored as the word 12345678, which the
    // control line shows in block 21.
    std::string write = answerTo("5C1015n78563412");
    EXPECT_EQ(write.substr(0, 1) + write.substr(5, 1), "A0");
    EXPECT_EQ(readBlocks(21, 1), "78563412");
    EXPECT_EQ(sim.control("block 21"), "OK 12345678");

    // A measurement as the program runs it: field gap, start, field on, load time, read, stop.
    answerTo(cmd::kFieldOff);
    EXPECT_EQ(answerTo("6C1E00A03E04")[6], 'y');
    answerTo(cmd::kFieldOn);
    // Waits 50 ms beyond the minimum load time given to the simulator; a shorter wait would end
    // like the run without load time below.
    std::this_thread::sleep_for(std::chrono::milliseconds(kMinLoadMs + 50));
    EXPECT_EQ(readBlocks(16, 1).substr(0, 2), "01") << "monCounter";
    EXPECT_EQ(answerTo("6C1E00A03E08")[6], 'y');
    // (25 + 40) / 0.5 = 130 = 0x82, and one block holds four such samples.
    EXPECT_EQ(readBlocks(28, 1), "82828282") << "25 degrees at 0.5 per step and 40 offset";

    // With no load time the tag logs nothing.
    answerTo("6C1E00A03E04");
    answerTo("6C1E00A03E08");
    // The counter stood at 01 after the previous run, so 00 also shows that the new start cleared
    // it.
    EXPECT_EQ(readBlocks(16, 1).substr(0, 2), "00");
}

TEST_F(SimOverLinkTest, FaultsReachTheHostAsLinkErrors) {
    using Check = std::function<bool(const std::string&)>;
    // The length test comes first, since a[6] may only be read when there are at least 7
    // characters.
    auto tagCheckFails = [](const std::string& a) { return a.size() < 7 || a[0] != 'A' || a[6] != 'y'; };
    struct Case {
        const char* fault;
        int code;
        Check answerOk;
    };
    // The code is what the library reports, the check judges the text. A fault with code 0 leaves
    // the link intact and shows in the answer alone, as with notag; where the check accepts
    // everything, only the code counts. rfind(text, 0) == 0 tests for a prefix.
    const Case cases[] = {
        {"nak", 0, [](const std::string& a) { return a == "N"; }},
        {"badbcc", 105, [](const std::string&) { return true; }},
        {"nobcc", 0, [](const std::string& a) { return a.rfind("A4C160y", 0) == 0; }},
        {"nostx", 109, [](const std::string& a) { return a.rfind("4C160y", 0) == 0; }},
        {"cut", 109, tagCheckFails},
        {"silent", 104, [](const std::string&) { return true; }},
        {"notag", 0, tagCheckFails},
        {"rfoff", 0, tagCheckFails},
        {"badaddr", 0, tagCheckFails},
        {"delay:100", 0, [](const std::string& a) { return a.rfind("A4C160y", 0) == 0; }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(sim.control(std::string("fault ") + c.fault).substr(0, 2), "OK");
        std::string answer;
        EXPECT_EQ(exchange(cmd::kInventory, answer), c.code) << c.fault;
        EXPECT_TRUE(c.answerOk(answer)) << c.fault << ": " << answer;
        // A good answer right after the faulty one shows that the fault struck once and that the
        // library found its way back to whole frames.
        EXPECT_EQ(answerTo(cmd::kInventory)[6], 'y') << "after " << c.fault;
    }

    EXPECT_EQ(sim.control("fault family:XYZ"), "OK fault family:XYZx1");
    answerTo(cmd::kInventory); // the fault waits for the identification command
    std::string identity = answerTo(cmd::kResetReader);
    EXPECT_EQ(identity.find("RKB"), std::string::npos);
    EXPECT_NE(identity.find("XYZ"), std::string::npos);

    // Unlike a fault, this is a state that lasts until "field in".
    EXPECT_EQ(sim.control("field out"), "OK field out");
    EXPECT_NE(answerTo(cmd::kInventory)[6], 'y');
    sim.control("field in");
    EXPECT_EQ(answerTo(cmd::kInventory)[6], 'y');
}

TEST_F(SimOverLinkTest, HangupBreaksTheLinkAndTheReplugedPortOpensAgain) {
    sim.control("fault hangup");
    std::string answer;
    // Any error code will do; what matters is that the lost line is reported and that closePort
    // still succeeds afterwards.
    EXPECT_NE(exchange(cmd::kResetReader, answer), 0);
    EXPECT_EQ(closePort(port), 0) << errtxt;
    // The control reply comes after the simulator has plugged its new terminal in.
    EXPECT_EQ(sim.control("pty").substr(0, 8), "OK /dev/");
    ASSERT_EQ(openPort(port), 0) << errtxt;
    setTimeout(port, kTimeoutMs);
    EXPECT_NE(answerTo(cmd::kResetReader).find("RKB"), std::string::npos);
}

// Frames behind the one that hangs up, in the same write, belong to the line that went away: the new
// terminal (which may get the old descriptor number) never sees them, and the simulator goes on.
TEST(SimHangupTest, FramesBehindAHangupInTheSameWriteAreDropped) {
    SimProcess sim({"--family", "RKB"});
    ASSERT_EQ(sim.control("fault hangup").substr(0, 2), "OK");
    // Opened directly and not through the library, so that three frames can go out in a single
    // write. O_NOCTTY keeps the terminal from becoming the test's controlling terminal, whose
    // hangup could signal the test itself.
    const int fd = ::open(sim.ptyPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // The digits cancel out in the check byte ('1' ^ '1' and '0' ^ '0'), leaving 0x02 ^ 0x03 =
    // 0x01.
    const std::string frame = {0x02, '1', '0', '0', '1', 0x03, 0x01};
    const std::string frames = frame + frame + frame;
    ASSERT_EQ(::write(fd, frames.data(), frames.size()), static_cast<ssize_t>(frames.size()));
    EXPECT_EQ(sim.control("pty").substr(0, 8), "OK /dev/") << "the simulator is still running";
    ::close(fd);
    // One entry for three frames sent: the first was taken and caused the hangup, the other two
    // were dropped.
    EXPECT_EQ(sim.receivedCommands(), std::vector<std::string>{cmd::kResetReader});
}

TEST(SimTcpTest, AnswersFramesOnTheLoopbackPort) {
    // Port 0 lets the system pick a free one, so parallel runs do not collide; tcpPort() tells
    // which it was.
    SimProcess sim({"--family", "RKC", "--tcp", "0"});
    ASSERT_GT(sim.tcpPort(), 0);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(sim.tcpPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const char frame[] = {0x02, '1', '0', '0', '1', 0x03, 0x01}; // "1001": 0x02 ^ "1001" ^ 0x03 = 0x01
    ASSERT_EQ(::send(fd, frame, sizeof frame, 0), static_cast<ssize_t>(sizeof frame));
    std::string reply;
    pollfd wait{fd, POLLIN, 0};
    // TCP may deliver the reply in pieces, so reading goes on until the 0x03 that ends the text.
    // The 2000 ms apply to each wait, not to the whole reply.
    while (reply.find('\x03') == std::string::npos && ::poll(&wait, 1, 2000) > 0) {
        char buffer[256];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // 0x06 is ACK and 0x02 is STX, followed by the family name. An empty reply fails the
    // comparison without throwing.
    EXPECT_EQ(reply.substr(0, 5), "\x06\x02RKC");
    EXPECT_EQ(sim.receivedCommands(), std::vector<std::string>{cmd::kResetReader});
}
} // namespace

namespace {
// The first dump is the reference for the rest: it is saved, overwritten by another image, loaded
// again and compared. --no-tag takes the tag out of the field, yet its memory can still be dumped
// and loaded.
TEST(SimScenarioTest, ImagesLoadSaveAndDump) {
    SimProcess sim({"--image", SimProcess::imagePath("xy-sensors.img"), "--tag-type", "90", "--no-tag"});
    std::string dump = sim.control("dump");
    EXPECT_EQ(dump.rfind("OK 0 00010003; 1 00900000; 2 E03E4820;", 0), 0u) << dump;
    EXPECT_NE(dump.find("; 13 00003228;"), std::string::npos) << "calibration moved for type 0x90";
    EXPECT_NE(dump.find("; 17 00000107;"), std::string::npos);
    EXPECT_NE(sim.control("status").find("tag out"), std::string::npos);

    std::string saved = testing::TempDir() + "/readersim-saved.img";
    ASSERT_EQ(sim.control("save " + saved), "OK save " + saved);
    ASSERT_EQ(sim.control("load " + SimProcess::imagePath("fresh-tag.img")).substr(0, 2), "OK");
    // Block 17 was 00000107 before, so this proves that the memory really changed before the saved
    // image is loaded back.
    EXPECT_EQ(sim.control("block 17"), "OK 00000001");
    ASSERT_EQ(sim.control("load " + saved).substr(0, 2), "OK");
    EXPECT_EQ(sim.control("dump"), dump);

    EXPECT_EQ(sim.control("load /nonexistent/tag.img").substr(0, 3), "ERR");
    EXPECT_EQ(sim.control("dump"), dump) << "a failed load keeps the memory";
    EXPECT_EQ(sim.control("fault smoke").substr(0, 3), "ERR");
    EXPECT_EQ(sim.control("jump").substr(0, 3), "ERR");
    std::remove(saved.c_str());
}
} // namespace
