// Framed exchanges through a pseudo-terminal: the bytes of a command and every answer form.
#include <chrono>
#include <cstring>
#include <termios.h>

#include "FakeReader.h"
#include "LinkTestSupport.h"
#include "ReaderCommands.h"
#include "STXETX.h"

namespace {

using std::chrono::milliseconds;

// Each test starts with a fake reader mapped to COM1 and the port opened with the short test
// timeout. Closing all links afterwards keeps one test's port state out of the next.
class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        reader.mapToCom(1);
        ASSERT_EQ(openPort(name("COM1")), 0);
        ASSERT_EQ(setTimeout(name("COM1"), kTestTimeoutMs), 0);
    }
    void TearDown() override { closeAllLinks(); }

    // Does one request and hands back both the code and the text. The buffer starts as
    // "untouched", so a call that writes no answer is recognisable, and the text is copied on
    // failure too because several error codes still deliver one. The cast is there because the
    // interface takes a non-const pointer.
    int exchange(const std::string& command, std::string* text) {
        char answer[1024] = "untouched";
        int length = sizeof answer;
        const int code = request(name("COM1"), const_cast<char*>(command.data()),
                                 static_cast<int>(command.size()), answer, &length);
        *text = answer;
        return code;
    }

    FakeReader reader;
};

// The checksum is the XOR of the bytes from STX through ETX. For an empty command that is 02 ^ 03
// = 01; for "1000" the four digits XOR to 01, which cancels against the 01 of STX and ETX and
// gives 00.
TEST_F(ExchangeTest, CommandTravelsFramedWithXorChecksum) {
    struct Case {
        std::string command;
        std::string wire;
    } cases[] = {
        {"1000", bytes({0x02, 0x31, 0x30, 0x30, 0x30, 0x03, 0x00})},
        {"", bytes({0x02, 0x03, 0x01})},
        {"4C12000Fn", FakeReader::frame("4C12000Fn")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writeCommand(name("COM1"), const_cast<char*>(c.command.data()),
                               static_cast<int>(c.command.size())),
                  0);
    }
    // The commands are written without waiting for answers, so the frames reach the reader's side
    // some time later.
    ASSERT_TRUE(reader.waitForFrames(3));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.frames()[i], cases[i].wire) << "command " << cases[i].command;
    }
}

struct AnswerCase {
    // Used as the test name as well, so it may hold only characters googletest allows there.
    const char* what;
    std::string wire;
    // The return code and the text are checked separately, since an error can still come with
    // text.
    int code;
    std::string text;
};

// Without this, googletest would print the raw bytes of the struct in its messages.
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.what;
}

class AnswerFormTest : public ExchangeTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerFormTest, RequestTurnsWireBytesIntoTextAndCode) {
    const AnswerCase& c = GetParam();
    reader.reply(c.wire);
    std::string text;
    EXPECT_EQ(exchange(cmd::kResetReader, &text), c.code);
    EXPECT_EQ(text, c.text);
}

// A leading control byte turns into a letter in the text: 06 gives A, 16 gives S and 15 gives N,
// so ACK with "AB" reads "AAB". That byte also counts in the checksum: 06 ^ 02 ^ 41 ^ 42 ^ 03 =
// 04, and 05 in its place gives 105 with the text still delivered. The zeroBcc case has a real
// checksum of 00, which must not be confused with an absent one. An ACK followed by silence stays
// the raw byte 06 and returns 109.
INSTANTIATE_TEST_SUITE_P(
    Forms, AnswerFormTest,
    ::testing::Values(AnswerCase{"plain", FakeReader::frame("12"), 0, "12"},
                      AnswerCase{"ack", bytes({0x06, 0x02, 0x41, 0x42, 0x03, 0x04}), 0, "AAB"},
                      AnswerCase{"ackBadBcc", bytes({0x06, 0x02, 0x41, 0x42, 0x03, 0x05}), 105, "AAB"},
                      AnswerCase{"syn", bytes({0x16, 0x02, 0x31, 0x03, 0x26}), 0, "S1"},
                      AnswerCase{"nak", bytes({0x15}), 0, "N"},
                      AnswerCase{"zeroBcc", bytes({0x02, 0x31, 0x30, 0x03, 0x00}), 0, "10"},
                      AnswerCase{"noBcc", bytes({0x02, 0x31, 0x32, 0x03}), 0, "12"},
                      AnswerCase{"raw", "ABC", 109, "ABC"},
                      AnswerCase{"dataStartingWithA", bytes({0x02, 0x41, 0x03, 0x40}), 105, "A"},
                      AnswerCase{"cutBeforeEtx", bytes({0x02, 0x31, 0x32}), 109, "12"},
                      AnswerCase{"ackThenSilence", bytes({0x06}), 109, "\x06"},
                      AnswerCase{"long", FakeReader::frame(std::string(300, '7')), 0, std::string(300, '7')}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.what); });

// The port starts with a fresh terminal's XON/XOFF on; a checksum of 0x13 must neither vanish nor
// stop the line.
TEST_F(ExchangeTest, ChecksumBytesLikeXoffArriveIntact) {
    // The text is chosen for its checksum: 02 ^ 31 ^ 23 ^ 03 = 13, the XOFF character. The
    // assertion after it guards that choice.
    const std::string answer = FakeReader::frame("1#");
    ASSERT_EQ(answer.back(), 0x13);
    reader.reply(answer);
    ASSERT_EQ(writeCommand(name("COM1"), name(cmd::kResetReader), 4), 0);
    char text[16];
    int length = sizeof text;
    EXPECT_EQ(readResponse(name("COM1"), text, &length), 0);
    // The text is compared letter for letter, so it has to match the library's spelling.
    EXPECT_STREQ(errtxt, "operation succesful");
    EXPECT_STREQ(text, "1#");

    // A line stopped by the XOFF byte would let this second exchange fail.
    reader.reply(FakeReader::frame("next"));
    std::string next;
    EXPECT_EQ(exchange(cmd::kResetReader, &next), 0);
    EXPECT_EQ(next, "next");
}

TEST_F(ExchangeTest, MissingChecksumIsSuccessWithItsOwnText) {
    // Here the bytes are sent without a command to trigger them, because readResponse is called on
    // its own.
    reader.send(bytes({0x02, 0x31, 0x32, 0x03}));
    char answer[16];
    int length = sizeof answer;
    EXPECT_EQ(readResponse(name("COM1"), answer, &length), 0);
    EXPECT_STREQ(errtxt, "missing checksum");

    // The same bytes through request: the code is again 0, but the error text is the ordinary
    // success text, so only readResponse reveals the missing checksum.
    reader.reply(bytes({0x02, 0x31, 0x32, 0x03}));
    std::string text;
    EXPECT_EQ(exchange(cmd::kResetReader, &text), 0);
    EXPECT_STREQ(errtxt, "operation succesful");
}

// A frame that stops before its ETX is an error whatever comes after the pause; a late byte is dropped
// with the stale input before the next command.
TEST_F(ExchangeTest, FrameCutBeforeEtxFailsEvenWhenALateByteFollows) {
    // The late byte comes at one and a half times the timeout, after the exchange has given up on
    // the frame.
    reader.replyInParts(
        {{milliseconds(0), bytes({0x02, 0x31, 0x32})}, {milliseconds(kTestTimeoutMs * 3 / 2), "0"}});
    std::string text;
    EXPECT_EQ(exchange(cmd::kResetReader, &text), 109);
    EXPECT_STREQ(errtxt, "missing control character");
    EXPECT_EQ(text, "12");
    // Waits until the late byte has really been sent; otherwise it could arrive during the next
    // exchange instead of before it.
    ASSERT_TRUE(reader.waitScriptDone());

    reader.reply(FakeReader::frame("next"));
    EXPECT_EQ(exchange(cmd::kResetReader, &text), 0);
    EXPECT_EQ(text, "next");
}

// A reader that never ends its frame: the answer stops at the documented length with 106, and the
// next exchange works.
TEST_F(ExchangeTest, FrameWithoutEndStopsAtTheLengthCap) {
    // One byte more than the cap and no ETX, so only the length limit can end this answer.
    reader.reply(std::string(1, 0x02) + std::string(DRAVLINK_MAX_ANSWER_LENGTH + 1, 'x'));
    std::string text;
    EXPECT_EQ(exchange(cmd::kResetReader, &text), 106);
    EXPECT_STREQ(response, "") << "no part of it passes for an answer";
    ASSERT_TRUE(reader.waitScriptDone());

    reader.reply(FakeReader::frame("next"));
    EXPECT_EQ(exchange(cmd::kResetReader, &text), 0);
    EXPECT_EQ(text, "next");
}

// Every byte in time, but the answer never ends: the call ends at the answer deadline (the timeout
// plus the wire time of the longest frame, 2.8 s at 230400 bit/s), long before the reader stops.
TEST_F(ExchangeTest, TricklingAnswerEndsAtTheAnswerDeadline) {
    ASSERT_EQ(setBaud(name("COM1"), 230400), 0);
    // Set after the change of rate, so the deadline is based on the test's own timeout whatever
    // setBaud does to it.
    ASSERT_EQ(setTimeout(name("COM1"), kTestTimeoutMs), 0);
    constexpr unsigned long kBitsPerSecond = 250; // one byte every 40 ms
    const std::string trickle = std::string(1, 0x02) + std::string(100, 'x');
    reader.replyPaced(trickle, kBitsPerSecond);
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    EXPECT_EQ(exchange(cmd::kResetReader, &text), 104);
    // STX and 100 characters make 101 bytes of 10 bits, so at 250 bit/s the reader sends for 4040
    // ms. The deadline has to fall before that, which limits how far the test timeout can be
    // raised without a longer trickle.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              milliseconds(trickle.size() * 10 * 1000 / kBitsPerSecond))
        << "returned while the reader was still sending";
    // The reader is still sending when the call returns, so the test lets its script run out
    // before closing the link.
    ASSERT_TRUE(reader.waitScriptDone(milliseconds(10000)));
}

// The frame layer alone, fed from a script: whatever a peer sends, the receive buffer stays within the
// cap and shrinks back after an answer that failed.
class ScriptedLink : public STXETX {
public:
    explicit ScriptedLink(std::string input) : input(std::move(input)) {}
    // Stands in for the transport: it copies from the script and reports a timeout once the script
    // is used up, as a silent line would. Bytes copied before that point stay in the buffer, and
    // the count is left unchanged.
    TransportResult empfange(char* bytes, int* count) override {
        for (int i = 0; i < *count; ++i) {
            if (position == input.size()) {
                return TransportResult::TimedOut;
            }
            bytes[i] = input[position++];
        }
        return TransportResult::Ok;
    }

private:
    std::string input;
    // Kept between calls, so the frame layer can read the script in pieces of whatever size it
    // asks for.
    size_t position = 0;
};

TEST(FrameLimitTest, ReceiveBufferStaysWithinTheCapAndShrinksAfterAFailedAnswer) {
    // Taken from a link that has received nothing; the failed answer has to bring the buffer back
    // to this size.
    const int initial = ScriptedLink("").receiveCapacity();
    struct Case {
        const char* what;
        std::string input;
        int code;
        size_t textLength;
    } cases[] = {
        {"longest frame", FakeReader::frame(std::string(DRAVLINK_MAX_ANSWER_LENGTH, 'y')), 0,
         DRAVLINK_MAX_ANSWER_LENGTH},
        {"one byte too long", FakeReader::frame(std::string(DRAVLINK_MAX_ANSWER_LENGTH + 1, 'y')), 106, 0},
        {"endless raw", std::string(3 * DRAVLINK_MAX_ANSWER_LENGTH, 'r'), 109, DRAVLINK_MAX_ANSWER_LENGTH},
    };
    for (const Case& c : cases) {
        // A new link for each case, so a buffer grown by one case does not affect the next.
        ScriptedLink link(c.input);
        EXPECT_EQ(link.stxetxEmpfange(), c.code) << c.what;
        EXPECT_EQ(std::strlen(link.rxBuffer), c.textLength) << c.what;
        EXPECT_LE(link.receiveCapacity(), DRAVLINK_MAX_ANSWER_LENGTH + 2) << c.what;
        // Only the overlong frame must shrink the buffer. The endless raw input returns 109 and
        // keeps its text up to the cap, so its buffer may stay large.
        if (c.code == 106) {
            EXPECT_EQ(link.receiveCapacity(), initial) << c.what;
        }
    }
}

TEST_F(ExchangeTest, SilentReaderTimesOutAndKeepsThePreviousText) {
    // A successful exchange first leaves a known text in the global response, which the timeout
    // must not erase.
    reader.reply(FakeReader::frame("first"));
    std::string text;
    ASSERT_EQ(exchange(cmd::kResetReader, &text), 0);

    reader.stayQuiet();
    const auto start = std::chrono::steady_clock::now();
    // On a timeout the caller's buffer and length keep their old values, so a caller has to look
    // at the code before using either.
    char answer[16] = "untouched";
    int length = sizeof answer;
    EXPECT_EQ(request(name("COM1"), name(cmd::kResetReader), 4, answer, &length), 104);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_STREQ(errtxt, "timeout");
    EXPECT_STREQ(answer, "untouched");
    EXPECT_EQ(length, 16);
    EXPECT_STREQ(response, "first");
    // The lower bound shows that the call waited the full timeout; the upper one leaves room for a
    // slow machine but catches a call that hangs.
    EXPECT_GE(waited, milliseconds(kTestTimeoutMs));
    EXPECT_LT(waited, milliseconds(kTestTimeoutMs * 4));

    reader.reply(FakeReader::frame("again"));
    EXPECT_EQ(exchange(cmd::kResetReader, &text), 0) << "the port is usable after its reopening";
    EXPECT_EQ(text, "again");
}

// The capacity includes the terminating zero: 10 leaves 9 characters, and 25 is still one short
// for the 25 letters. The length comes back as the full answer's length, not the cut one, so a
// caller can size a second buffer as that plus one.
TEST_F(ExchangeTest, AnswerLongerThanTheCallersBufferIsCutAndReported) {
    const std::string full = "BCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Case {
        int capacity;
        const char* answer;
    } cases[] = {{10, "BCDEFGHIJ"}, {25, "BCDEFGHIJKLMNOPQRSTUVWXY"}};
    for (const Case& c : cases) {
        reader.reply(FakeReader::frame(full));
        char answer[32] = {};
        // The filler makes a write just past the stated capacity visible, since the real array is
        // larger than both capacities.
        std::memset(answer, '#', sizeof answer);
        int length = c.capacity;
        EXPECT_EQ(request(name("COM1"), name(cmd::kResetReader), 4, answer, &length), 106);
        EXPECT_STREQ(answer, c.answer);
        EXPECT_EQ(answer[c.capacity], '#') << "nothing written past the capacity";
        EXPECT_EQ(length, 25);
        // The global response still holds the complete answer after the caller's copy was cut.
        EXPECT_STREQ(response, full.c_str());
    }
    reader.reply(FakeReader::frame(full));
    // 25 letters and the terminating zero fit exactly, so this is the smallest buffer that
    // succeeds.
    char answer[26];
    int length = sizeof answer;
    EXPECT_EQ(request(name("COM1"), name(cmd::kResetReader), 4, answer, &length), 0);
    EXPECT_STREQ(answer, full.c_str());
}

// The same damaged answer that gives 105 through request gives 104 here. This variant takes the
// capacity by value, so it cannot report the answer's length back.
TEST_F(ExchangeTest, VbVariantReportsChecksumErrorsAsTimeout) {
    reader.reply(bytes({0x06, 0x02, 0x41, 0x42, 0x03, 0x05}));
    char answer[16];
    EXPECT_EQ(requestVB(name("COM1"), name(cmd::kResetReader), 4, answer, sizeof answer), 104);
    reader.reply(FakeReader::frame("OK"));
    EXPECT_EQ(requestVB(name("COM1"), name(cmd::kResetReader), 4, answer, sizeof answer), 0);
    EXPECT_STREQ(answer, "OK");
}

TEST_F(ExchangeTest, CommandTooLongForTheFrameIsRefusedUnsent) {
    // STX, ETX and the checksum add three bytes: 998 characters would make a frame of 1001, while
    // 997 make exactly the 1000 that are allowed.
    std::string command(998, 'x');
    EXPECT_EQ(writeCommand(name("COM1"), command.data(), static_cast<int>(command.size())), 106);
    command.resize(997);
    EXPECT_EQ(writeCommand(name("COM1"), command.data(), static_cast<int>(command.size())), 0);
    ASSERT_TRUE(reader.waitForFrames(1));
    const auto frames = reader.frames();
    // One frame in total proves that the refused command put nothing on the wire.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 1000u);
}

TEST_F(ExchangeTest, StaleInputIsDiscardedBeforeACommand) {
    reader.send(FakeReader::frame("stale"));
    reader.reply(FakeReader::frame("fresh"));
    // Gives the stale frame time to reach the port. If it arrived after the input was discarded,
    // it could be read as the answer.
    std::this_thread::sleep_for(milliseconds(20));
    std::string text;
    EXPECT_EQ(exchange(cmd::kResetReader, &text), 0);
    EXPECT_EQ(text, "fresh");
}

TEST_F(ExchangeTest, RawBytesPassUnframed) {
    reader.send("raw!");
    // One byte more than is read and zeroed, because raw reads are compared as a string here and
    // the fifth byte ends it.
    char buffer[5] = {};
    EXPECT_EQ(readRaw(name("COM1"), buffer, 4), 0);
    EXPECT_STREQ(buffer, "raw!");
    // Nothing is left to read, so even a single byte times out, and the raw write after it still
    // succeeds.
    EXPECT_EQ(readRaw(name("COM1"), buffer, 1), 104);
    EXPECT_EQ(writeRaw(name("COM1"), name("xyz"), 3), 0);
}

} // namespace
