// Text handling of the session that needs no reader: console rendering, answer digits, reader types.
#include "CReader.h"
#include "RecordingConsole.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The name becomes the end of the test's name, so it must be unique and hold only letters, digits
// or underscores. The texts are std::string because raw bytes may include NUL.
struct RenderCase {
    const char* name;
    std::string raw;
    std::string shown;
};

class RenderControlCharsTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderControlCharsTest, NamesControlBytesAndKeepsTheRest) {
    const RenderCase& c = GetParam();
    // The length is passed along with the pointer, so a NUL inside the raw text is rendered like
    // any other byte and does not end it.
    EXPECT_EQ(CReader::RenderControlChars(reinterpret_cast<const unsigned char*>(c.raw.data()),
                                          static_cast<int>(c.raw.size())),
              c.shown);
}

// The NUL case gives its length of 3, since a plain literal would end at its first byte. The high
// byte's literal is split because a hex escape takes every hex digit that follows, and the C after
// b0 is one.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RenderControlCharsTest,
    ::testing::Values(RenderCase{"CarriageReturn", "A01\ry", "A01[CR]y"},
                      RenderCase{"Blank", "a b", "a[SP]b"},
                      RenderCase{"TableEnds", std::string("\0\x1f\x7f", 3), "[NUL][US][DEL]"},
                      RenderCase{"FrameBytes", "\x02\x03\x06\x15\x16", "[STX][ETX][ACK][NAK][SYN]"},
                      RenderCase{"HighBytes",
                                 "25\xb0"
                                 "C~",
                                 "25\xb0"
                                 "C~"},
                      RenderCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

TEST(RenderControlChars, CutsAGrownTextAtTheBufferSize) {
    const std::vector<unsigned char> nuls(300, 0); // 1500 characters once named
    const std::string shown = CReader::RenderControlChars(nuls.data(), static_cast<int>(nuls.size()));
    // The case only tests the cut while the 1500 characters are more than the buffer takes; a
    // larger kBufferSize would need more NULs above.
    EXPECT_EQ(shown.size(), static_cast<size_t>(CReader::kBufferSize - 1));
    EXPECT_EQ(shown.substr(0, 10), "[NUL][NUL]");
}

TEST(ReverseHexPairs, ReversesInventoryDigitsIntoBlankSeparatedPairs) {
    char out[CReader::kBufferSize];
    // Twenty digits make ten pairs with nine blanks between them: 20 + 9 = 29, the terminator not
    // counted.
    EXPECT_EQ(CReader::ReverseHexPairs(out, "0102030405060708090A", 20), 29);
    EXPECT_STREQ(out, "0A 09 08 07 06 05 04 03 02 01");
    // A single pair gets no blank. Writing into the same buffer also shows that the new text is
    // terminated and nothing of the longer one shows behind it.
    EXPECT_EQ(CReader::ReverseHexPairs(out, "3E", 2), 2);
    EXPECT_STREQ(out, "3E");
}

TEST(ParseBlockWords, ReadsGroupsLeastSignificantByteFirst) {
    uint32_t words[2] = {};
    // The pairs 78 56 34 12 are read from the last to the first and give 0x12345678; FA 00 00 00
    // gives 0xFA, which is 250. The result is the number of words stored.
    EXPECT_EQ(CReader::ParseBlockWords(words, "78563412FA000000", 16, 2), 2);
    EXPECT_EQ(words[0], 0x12345678u);
    EXPECT_EQ(words[1], 250u);
}

TEST(ParseBlockWords, StoresNoMoreWordsThanAskedFor) {
    uint32_t words[3] = {0, 0, 0xDEADBEEF}; // the last word stands for the caller's next variable
    // The 24 digits hold three whole groups, but the limit of two words wins over the length of
    // the text.
    EXPECT_EQ(CReader::ParseBlockWords(words, "010000000200000003000000", 24, 2), 2);
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[2], 0xDEADBEEFu);
}

TEST(ParseBlockWords, StoresOnlyWholeGroupsOfAShortAnswer) {
    uint32_t words[3] = {0, 0xAAAAAAAA, 0xBBBBBBBB};
    // Fourteen digits are one group of eight and six left over. The six are dropped, not padded to
    // a word, so the second word keeps its old value.
    EXPECT_EQ(CReader::ParseBlockWords(words, "01000000020000", 14, 3), 1);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 0xAAAAAAAAu);
}

TEST(AnswerChecks, LookOnlyAtTheAnswerText) {
    const std::string inventory = "A4C160y014D3C2B1A20483EE00001";
    // The buffer behind a short answer still holds the older one.
    char buffer[CReader::kBufferSize] = "AF00001y";
    // The text is now "AF", but the y of the older answer still stands at index 7, where a check
    // that ignored its length argument would find it.
    buffer[2] = '\0';
    // Plain function pointers do here because these checks share one signature. The block check
    // also takes a block count and is tested through lambdas further down.
    const struct {
        bool (*check)(const char*, int);
        std::string answer;
        bool accepted;
    } cases[] = {
        {CReader::RfAnswerAccepted, "AF00001y", true},
        {CReader::RfAnswerAccepted, "NF00001y", false},
        {CReader::RfAnswerAccepted, "AF00001n", false},
        {CReader::WriteAnswerAccepted, "A5C100y", true},
        {CReader::WriteAnswerAccepted, "A5C104n", false},
        {CReader::DataAnswerAccepted, "A4C120y78563412", true},
        {CReader::DataAnswerAccepted, "A4C123n", false},
        {CReader::InventoryAnswerAccepted, inventory, true},
        {CReader::InventoryAnswerAccepted, inventory.substr(0, 28), false},
        {CReader::InventoryAnswerAccepted, "A4C160y01", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.check(c.answer.c_str(), static_cast<int>(c.answer.size())), c.accepted) << c.answer;
    }
    EXPECT_FALSE(CReader::RfAnswerAccepted(buffer, 2));
}

TEST(ParseBlockWords, StopsAtAGroupThatIsNotHex) {
    uint32_t words[3] = {0, 0xAAAAAAAA, 0xBBBBBBBB};
    // The third group is valid hex, yet the result is 1 and not 2: parsing ends at the first bad
    // group instead of skipping it.
    EXPECT_EQ(CReader::ParseBlockWords(words, "01000000ZZZZZZZZ03000000", 24, 3), 1);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 0xAAAAAAAAu);
}

// Data answers count only whole: their command's header, exactly the digits asked for, all of them hex.
TEST(AnswerChecks, DataAnswersAreTakenOnlyWholeWithTheirHeaderAndHexDigits) {
    const std::string inventory = "A4C160y014D3C2B1A20483EE00001";
    const std::string twoBlocks = "A4C120y78563412FA000000";
    // Overwrites as many characters as the part has, so the answer keeps its length and a refusal
    // can only come from the content. The text is taken by value, which leaves the base answer
    // whole for the next row.
    const auto withAt = [](std::string text, size_t position, const std::string& part) {
        return text.replace(position, part.size(), part);
    };
    const auto isInventory = [](const std::string& a) {
        return CReader::InventoryAnswerAccepted(a.c_str(), static_cast<int>(a.size()));
    };
    // Two blocks mean 7 header characters and 2 * 8 digits, 23 in all; the second block starts at
    // position 15.
    const auto isTwoBlocks = [](const std::string& a) {
        return CReader::BlockAnswerAccepted(a.c_str(), static_cast<int>(a.size()), 2);
    };
    const auto isIcMfg = [](const std::string& a) {
        return CReader::IcMfgAnswerAccepted(a.c_str(), static_cast<int>(a.size()));
    };
    const struct {
        std::function<bool(const std::string&)> check;
        std::string answer;
        bool accepted;
    } cases[] = {
        {isInventory, inventory, true},
        {isInventory, inventory + "00", false},
        {isInventory, withAt(inventory, 7, "Z1"), false},       // tag count
        {isInventory, withAt(inventory, 12, "\x1b[2J"), false}, // UID
        {isInventory, withAt(inventory, 25, "0G"), false},      // DSFID
        {isInventory, withAt(inventory, 27, " 1"), false},      // AFI
        {isInventory, withAt(inventory, 1, "4C12"), false},     // another command's answer
        {isInventory, withAt(inventory, 5, "1"), false},        // result digit
        {isTwoBlocks, twoBlocks, true},
        {isTwoBlocks, withAt(twoBlocks, 15, "fa"), true}, // small hex letters are hex digits
        {isTwoBlocks, twoBlocks.substr(0, 15), false},    // one block
        {isTwoBlocks, twoBlocks.substr(0, 22), false},    // one digit short
        {isTwoBlocks, twoBlocks + "00000000", false},     // three blocks
        {isTwoBlocks, withAt(twoBlocks, 15, "ZZZZZZZZ"), false},
        {isTwoBlocks, withAt(twoBlocks, 3, "16"), false},
        {isTwoBlocks, withAt(twoBlocks, 6, "n"), false},
        {isIcMfg, "A6C1E0y008", true},
        {isIcMfg, "A6C1E0y0ZZ", false},
        {isIcMfg, "A6C1E0y00", false},
        {isIcMfg, "A6C1E0y0080", false},
        {isIcMfg, "A4C120y008", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.check(c.answer), c.accepted) << c.answer;
    }
    // The bare header has just the length that zero blocks would give, 7 + 0 * 8, so a length
    // check alone would accept it. A count of zero has to be refused as such.
    EXPECT_FALSE(CReader::BlockAnswerAccepted("A4C120y", 7, 0)) << "a read of no blocks has no answer";

    // A refused answer is not decoded at all.
    uint32_t words[2] = {7, 7};
    const std::string shortAnswer = twoBlocks.substr(0, 15);
    // These 15 characters hold a complete first block, which ParseBlockWords alone would store.
    // The decoder checks the whole answer first, so even that word stays 7.
    EXPECT_FALSE(CReader::DecodeBlockAnswer(words, shortAnswer.c_str(), 15, 2));
    EXPECT_EQ(words[0], 7u);
    ASSERT_TRUE(CReader::DecodeBlockAnswer(words, twoBlocks.c_str(), static_cast<int>(twoBlocks.size()), 2));
    EXPECT_EQ(words[0], 0x12345678u);
    EXPECT_EQ(words[1], 250u);
    char text[CReader::kBufferSize] = "kept";
    // The string behind the pointer is complete; the length of 28 leaves out the last AFI digit,
    // and that alone causes the refusal.
    EXPECT_FALSE(CReader::DecodeInventoryAnswer(text, inventory.c_str(), 28));
    EXPECT_STREQ(text, "kept");
    ASSERT_TRUE(CReader::DecodeInventoryAnswer(text, inventory.c_str(), static_cast<int>(inventory.size())));
    // The 20 digits after the tag count are reversed pair by pair, so AFI 01 comes first, then
    // DSFID 00, then the UID from its most significant byte.
    EXPECT_STREQ(text, "01 00 E0 3E 48 20 1A 2B 3C 4D");
}

TEST(SelectReaderType, TakesTheFirstRowWithTheCodeOrNoReader) {
    const struct {
        char code;
        char selected;
        const char* name;
    } cases[] = {{0, 0, "No Reader Connected"},
                 {'g', 'g', "TORVEXA RKA"},
                 {'h', 'h', "TORVEXA RKB"},
                 {'i', 'i', "TORVEXA RKC"},
                 {'z', 0, "No Reader Connected"}};
    CReader reader(nullptr);
    for (const auto& c : cases) {
        // Starting from a known type shows that an unknown code such as z resets the selection to
        // no reader instead of leaving the earlier one in place.
        reader.SelectReaderType('h');
        EXPECT_EQ(reader.SelectReaderType(c.code), c.selected) << c.code;
        char name[CReader::kBufferSize];
        EXPECT_EQ(reader.GetReaderName(name), static_cast<int>(strlen(c.name)));
        EXPECT_STREQ(name, c.name);
    }
}

TEST(NewSession, HasNoReader) {
    CReader reader(nullptr);
    EXPECT_FALSE(reader.IsConnected());
    EXPECT_EQ(reader.GetLinkState(), CReader::kLinkStateNone);
    EXPECT_FALSE(reader.ContinuousInventory());
    EXPECT_STREQ(reader.GetReaderType().name, "No Reader Connected");
}

// Without a reader every operation still writes its own line, sends nothing and reports failure.
TEST(SessionWithoutReader, OperationsLogTheirLineAndFail) {
    RecordingConsole console;
    uint32_t words[4] = {};
    std::string text;
    {
        // The inner block ends the session before the lines are compared, so anything its
        // destructor wrote would count too. The console is declared outside because it must
        // outlive the session that points to it.
        CReader reader(&console);
        EXPECT_NE(reader.RfOn(), 0);
        EXPECT_NE(reader.RfOff(), 0);
        EXPECT_NE(reader.WriteBlock(0x14, 250), 0);
        EXPECT_NE(reader.IcMfgCommand(text, 0xA0, 0x3E04), 0);
        EXPECT_NE(reader.Inventory(text), 0);
        EXPECT_NE(reader.ReadBlocks(words, 16, 4), 0);
        reader.LogMemoryOverflow();
        reader.LogVbatProblem();
        reader.Disconnect();
        reader.ResetReader();
    }
    // Addresses appear in hex, so the read from block 16 shows as 10. Disconnect adds no line when
    // there is no reader, and no TX line appears anywhere.
    const std::vector<std::string> expected = {"Tag RF On\n",
                                               "Tag RF Off\n",
                                               "Tag Write Adr 14\n",
                                               "Tag ICMfg Adr A0\n",
                                               "Tag Inventory\n",
                                               "Tag Read Adr 10\n",
                                               "Tag Memory Overflow, hard stopped\n",
                                               "Tag VBAT problem during measurements, hard stopped\n",
                                               "Reset Reader\n"};
    EXPECT_EQ(console.lines, expected);
}

} // namespace
