// The session against a scripted reader in this process: connecting, the waits it asks for, tries, answers
// that are not whole, and a reader that goes away and comes back. Milliseconds each, no device.
#include "CReader.h"
#include "ConnectProblem.h"
#include "FakeReaderClock.h"
#include "ReaderConnection.h"
#include "RecordingConsole.h"
#include "ScriptedReader.h"

#include "dravlink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kSetUp = {"1001", "1011020002", "1c31010000", "1c31020000", "1c31030001"};

class ReaderSessionTest : public ::testing::Test {
protected:
    void Connect() {
        ASSERT_TRUE(reader.ConnectPort("COM3"));
        tag.sent.clear();
        console.lines.clear();
    }
    std::vector<std::string> Times(int count, const std::string& command) {
        return std::vector<std::string>(static_cast<size_t>(count), command);
    }

    ScriptedReader tag;
    FakeReaderClock clock;
    RecordingConsole console;
    CReader reader{&console, tag.Link(), &clock};
};

TEST_F(ReaderSessionTest, ConnectOpensWithTheReceiveTimeoutIdentifiesAndConfigures) {
    ASSERT_TRUE(reader.ConnectPort("COM3"));
    EXPECT_EQ(tag.opened, std::vector<std::string>{"COM3"});
    EXPECT_EQ(tag.timeouts, std::vector<unsigned>{CReader::kReceiveTimeoutMs});
    EXPECT_EQ(tag.sent, kSetUp);
    EXPECT_EQ(reader.ReaderName(), "TORVEXA RKB");
    EXPECT_EQ(reader.PortName(), "COM3");
    EXPECT_EQ(console.lines[3], "Connected Reader: RKB-01\n");
}

// A reader that never answers its identification costs one receive timeout, then the port is let go and
// the user is told how long was waited.
TEST_F(ReaderSessionTest, SilentReaderIsGivenUpAfterOneTimeoutAndNamedWithTheTimeWaited) {
    tag.Then("1001", {DRAVLINK_TIMEOUT, {}});
    EXPECT_FALSE(reader.ScanPort(3));
    EXPECT_EQ(console.lines,
              (std::vector<std::string>{"Scan COM Port 03\n", "TX >> S1001\n", "TORVEXA close PORT\n"}));
    EXPECT_EQ(tag.timeouts, std::vector<unsigned>{CReader::kReceiveTimeoutMs});
    EXPECT_EQ(tag.closes, 1);
    EXPECT_FALSE(reader.IsConnected());
    EXPECT_EQ(reader.GetLinkState(), CReader::kLinkStateNone);
    EXPECT_EQ(DescribeConnectProblem(reader.LastProblem()),
              "No answer in 6 s from COM3. Is the reader switched on and connected to this port?");
}

// The window and the CLI connect alike: a COM name by the scan of its number, any other name as it is; a
// failure comes with its reason, and a COM name with no device behind it is passed over without a word.
TEST_F(ReaderSessionTest, ConnectReaderScansAComNameOpensOtherNamesAsTheyAreAndTellsWhyNot) {
    const ConnectOutcome found = ConnectReader(reader, "com3");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.readerName, "TORVEXA RKB");
    EXPECT_EQ(console.lines.front(), "Scan COM Port 03\n");
    EXPECT_EQ(tag.opened, std::vector<std::string>{"COM3"});
    reader.Disconnect();

    setenv("DRAVLINK_COM5", "/nonexistent/tempmon-ttyUSB5", 1);
    tag.openStatus = DRAVLINK_CANNOT_OPEN;
    tag.reason = "No such file or directory: /nonexistent/tempmon-ttyUSB5";
    const ConnectOutcome missing = ConnectReader(reader, "COM5");
    unsetenv("DRAVLINK_COM5");
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(missing.noDevice);
    EXPECT_EQ(
        missing.reason,
        "/nonexistent/tempmon-ttyUSB5 does not exist. Is the reader plugged in, and is the name right?");

    console.lines.clear();
    tag.openStatus = DRAVLINK_OK;
    tag.Then("1001", {DRAVLINK_OK, "AXYZ-01 scripted"});
    const ConnectOutcome unknown = ConnectReader(reader, "192.168.1.10");
    EXPECT_FALSE(unknown.found);
    EXPECT_FALSE(unknown.noDevice);
    EXPECT_EQ(console.lines.front(), "Connect Port 192.168.1.10\n");
    EXPECT_EQ(unknown.reason,
              "The reader on 192.168.1.10 answered as family \"XYZ\", which this program does "
              "not know (it works with RKA, RKB and RKC readers).");
}

TEST_F(ReaderSessionTest, ResetWaitsForTheRestartOnTheSessionsClockAndConfiguresAgain) {
    Connect();
    reader.ResetReader();
    EXPECT_EQ(clock.sleeps, std::vector<int>{static_cast<int>(CReader::kReaderRestartWaitMs)});
    EXPECT_EQ(tag.sent, kSetUp);
    EXPECT_EQ(tag.opened.size(), 2u);
    EXPECT_TRUE(reader.IsConnected());
}

TEST_F(ReaderSessionTest, QuickGoodbyeShortensTheTimeoutAndTriesEachCommandOnce) {
    Connect();
    tag.Then("F00000", {DRAVLINK_TIMEOUT, {}});
    tag.Then("1000", {DRAVLINK_TIMEOUT, {}});
    reader.SayGoodbyeQuickly();
    EXPECT_EQ(tag.timeouts.back(), CReader::kGoodbyeTimeoutMs);
    EXPECT_EQ(tag.sent, (std::vector<std::string>{"F00000", "1000"}));
    EXPECT_FALSE(reader.IsConnected());
}

// Answers a tag command does not take: each is a failed try, and the whole answer that follows is taken.
// After ten the command fails and hands out nothing.
TEST_F(ReaderSessionTest, AnAnswerThatIsNotWholeIsRetriedAndTenFail) {
    const struct {
        const char* what;
        ScriptedReader::Reply reply;
        bool malformed;
    } cases[] = {
        {"short data", {DRAVLINK_OK, "A4C120y0102"}, true},
        {"a digit that is not hex", {DRAVLINK_OK, "A4C120yZZ000000"}, true},
        {"another command's header", {DRAVLINK_OK, "A4C160yFA000000"}, true},
        {"no tag", {DRAVLINK_OK, "A4C121n"}, false},
        {"a damaged checksum", {DRAVLINK_CHECKSUM_ERROR, "A4C120yFA000000"}, false},
        {"cut short", {DRAVLINK_MISSING_CONTROL, "A4C120yFA00"}, false},
        {"no answer", {DRAVLINK_TIMEOUT, {}}, false},
    };
    Connect();
    tag.SetBlock(20, 0xFA);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tag.sent.clear();
        tag.Then("4C12", c.reply);
        uint32_t word = 7;
        EXPECT_EQ(reader.ReadBlocks(&word, 20, 1), 0);
        EXPECT_EQ(word, 0xFAu);
        EXPECT_EQ(tag.sent, Times(2, "4C121400n"));
        EXPECT_FALSE(reader.AnswerMalformed());

        tag.sent.clear();
        tag.Then("4C12", c.reply, CReader::kTagTries);
        word = 7;
        EXPECT_NE(reader.ReadBlocks(&word, 20, 1), 0);
        EXPECT_EQ(word, 7u) << "nothing handed out";
        EXPECT_EQ(tag.sent, Times(CReader::kTagTries, "4C121400n"));
        EXPECT_EQ(reader.AnswerMalformed(), c.malformed);
    }
}

TEST_F(ReaderSessionTest, AnEmptyFieldCostsTwoInventoryTriesWhileContinuousAndTenOtherwise) {
    Connect();
    tag.tagPresent = false;
    std::string uid = "before";
    for (const bool continuous : {true, false}) {
        tag.sent.clear();
        reader.SetContinuousInventory(continuous);
        EXPECT_NE(reader.Inventory(uid), 0);
        EXPECT_EQ(tag.sent,
                  Times(continuous ? CReader::kContinuousInventoryTries : CReader::kTagTries, "4C16n"));
    }
    EXPECT_EQ(uid, "before");
    tag.tagPresent = true;
    ASSERT_EQ(reader.Inventory(uid), 0);
    EXPECT_EQ(uid, "01 00 E0 3E 48 20 1A 2B 3C 4D");
}

// A lost reader costs one exchange, not ten; the next command finds it still lost without sending. Once
// the library made the link again, the reader (which may have restarted) is set up before the command, and
// the field the program had on comes back.
TEST_F(ReaderSessionTest, ALostReaderFailsAtOnceAndIsSetUpAgainWhenItIsBack) {
    Connect();
    ASSERT_EQ(reader.RfOn(), 0);
    tag.sent.clear();
    tag.Lose();
    uint32_t word = 7;
    EXPECT_NE(reader.ReadBlocks(&word, 20, 1), 0);
    EXPECT_EQ(tag.sent, std::vector<std::string>{"4C121400n"});
    EXPECT_TRUE(reader.IsLinkLost());
    EXPECT_EQ(reader.LastProblem().status, DRAVLINK_LINK_LOST);

    tag.sent.clear();
    EXPECT_NE(reader.RfOn(), 0);
    EXPECT_TRUE(tag.sent.empty());

    tag.ComeBack();
    tag.SetBlock(20, 0xFA);
    ASSERT_EQ(reader.ReadBlocks(&word, 20, 1), 0);
    std::vector<std::string> expected = kSetUp;
    expected.insert(expected.end(), {"F00001", "4C121400n"});
    EXPECT_EQ(tag.sent, expected);
    EXPECT_EQ(word, 0xFAu);
    EXPECT_FALSE(reader.IsLinkLost());
    EXPECT_TRUE(reader.FieldOn());
}

TEST_F(ReaderSessionTest, AStopRequestEndsTheTriesAfterTheCurrentExchange) {
    Connect();
    tag.tagPresent = false;
    console.onAppend = [this](const std::string& line) {
        if (line.rfind("TX >> S4C16n", 0) == 0)
            reader.RequestStop();
    };
    std::string uid;
    EXPECT_NE(reader.Inventory(uid), 0);
    EXPECT_EQ(tag.sent, std::vector<std::string>{"4C16n"});
    console.onAppend = nullptr;
    reader.ClearStopRequest();
}

} // namespace
