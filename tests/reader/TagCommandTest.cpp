// The tag command set against the simulated reader and tag: command texts, answer checks and tries.
#include "SimReaderTest.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using TagCommandTest = SimReaderTest;

// The tag the simulator starts with: UID E03E48201A2B3C4D, AFI 01, DSFID 00.
const char* const kFreshTagInventory = "01 00 E0 3E 48 20 1A 2B 3C 4D";

uint32_t PatternWord(int block) {
    return 0xB10C0000u | static_cast<uint32_t>(block);
}

bool Accepted(const std::string& reply) {
    return reply.rfind("OK", 0) == 0;
}

TEST_F(TagCommandTest, EachOperationLogsItsLineAndSendsItsCommandOnce) {
    StartSim();
    Connect();
    uint32_t words[12] = {};
    std::string text;
    const struct {
        const char* line;
        std::function<int()> run;
        const char* command;
    } cases[] = {
        {"Tag RF On\n", [&] { return reader->RfOn(); }, "F00001"},
        {"Tag RF Off\n", [&] { return reader->RfOff(); }, "F00000"},
        {"Tag Write Adr 10\n", [&] { return reader->WriteBlock(16, 0x00123456); }, "5C1010n56341200"},
        {"Tag Write Adr 14\n", [&] { return reader->WriteBlock(20, 250); }, "5C1014nFA000000"},
        {"Tag ICMfg Adr A0\n", [&] { return reader->IcMfgCommand(text, 0xA0, 0x3E04); }, "6C1E00A03E04"},
        {"Tag Read Adr 10\n", [&] { return reader->ReadBlocks(words, 16, 12); }, "4C12100Bn"},
        {"Tag Inventory\n", [&] { return reader->Inventory(text); }, "4C16n"},
    };
    for (const auto& c : cases) {
        ClearRecords();
        EXPECT_EQ(c.run(), 0) << c.command;
        EXPECT_EQ(Sent(), std::vector<std::string>{c.command});
        ASSERT_EQ(console.lines.size(), 3u) << c.command;
        EXPECT_EQ(console.lines[0], c.line);
        EXPECT_EQ(console.lines[1], std::string("TX >> S") + c.command + "\n");
    }
}

TEST_F(TagCommandTest, InventoryAndCustomCommandDeliverTheirAnswerText) {
    StartSim();
    Connect();
    std::string text;
    ASSERT_EQ(reader->Inventory(text), 0);
    EXPECT_EQ(text, kFreshTagInventory);
    ASSERT_EQ(reader->IcMfgCommand(text, 0xA0, 0x3E08), 0);
    EXPECT_EQ(text, "08");
}

TEST_F(TagCommandTest, ReadsLongRunsInChunksOfSixtyFourBlocks) {
    std::map<int, uint32_t> image;
    for (int block = 28; block < 158; ++block)
        image[block] = PatternWord(block);
    StartSim({"--image", WriteImage(image)});
    Connect();
    uint32_t words[131] = {};
    words[130] = 0x5E7E1A1Eu; // must survive: the read asks for 130 words

    ASSERT_EQ(reader->ReadBlocks(words, 28, 130), 0);

    EXPECT_EQ(Sent(), (std::vector<std::string>{"4C121C3Fn", "4C125C3Fn", "4C129C01n"}));
    EXPECT_EQ(console.lines.front(), "Tag Read Adr 1C\n");
    for (int i = 0; i < 130; ++i)
        ASSERT_EQ(words[i], PatternWord(28 + i)) << "word " << i;
    EXPECT_EQ(words[130], 0x5E7E1A1Eu);
}

TEST_F(TagCommandTest, WrittenBlockReadsBack) {
    StartSim();
    Connect();
    ASSERT_EQ(reader->WriteBlock(40, 0xCAFEF00D), 0);
    uint32_t word = 0;
    ASSERT_EQ(reader->ReadBlocks(&word, 40, 1), 0);
    EXPECT_EQ(word, 0xCAFEF00Du);
}

TEST_F(TagCommandTest, ReadOfNoBlocksSendsNothing) {
    StartSim();
    Connect();
    ASSERT_EQ(reader->RfOn(), 0);
    ClearRecords();
    uint32_t word = 7;
    EXPECT_EQ(reader->ReadBlocks(&word, 28, 0), 0) << "the result of the operation before";
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(word, 7u);
}

TEST_F(TagCommandTest, ReadStopsAtTheFirstFailingChunk) {
    StartSim();
    Connect();
    std::vector<uint32_t> words(130, 0);
    // The second chunk would run past block 255, which the reader refuses.
    EXPECT_NE(reader->ReadBlocks(words.data(), 150, 130), 0);
    std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u + CReader::kTagTries);
    EXPECT_EQ(sent.front(), "4C12963Fn");
    EXPECT_EQ(sent.back(), "4C12D63Fn");
}

TEST_F(TagCommandTest, EmptyFieldCostsTwoTriesInContinuousInventoryAndTenOtherwise) {
    StartSim({"--no-tag"});
    Connect();
    std::string text;
    const struct {
        bool continuous;
        int tries;
    } cases[] = {{true, CReader::kContinuousInventoryTries}, {false, CReader::kTagTries}};
    for (const auto& c : cases) {
        ClearRecords();
        reader->SetContinuousInventory(c.continuous);
        EXPECT_NE(reader->Inventory(text), 0);
        EXPECT_EQ(Sent(), std::vector<std::string>(c.tries, "4C16n")) << "continuous " << c.continuous;
        EXPECT_EQ(console.lines.front(), "Tag Inventory\n");
    }
}

TEST_F(TagCommandTest, WrongAnswerIsRetriedOnce) {
    StartSim();
    Connect();
    // A refusal, a damaged checksum, a tag error, an answer without its frame, one broken off.
    for (const char* fault : {"nak", "badbcc", "notag", "nostx", "cut"}) {
        ClearRecords();
        ASSERT_TRUE(Accepted(sim->control(std::string("fault ") + fault + " 1"))) << fault;
        uint32_t word = 0;
        EXPECT_EQ(reader->ReadBlocks(&word, 20, 1), 0) << fault;
        EXPECT_EQ(Sent(), std::vector<std::string>(2, "4C121400n")) << fault;
        EXPECT_EQ(word, 0xFAu) << fault;
    }
}

TEST_F(TagCommandTest, TenWrongAnswersFail) {
    StartSim();
    Connect();
    ASSERT_TRUE(Accepted(sim->control("fault nak 10")));
    EXPECT_NE(reader->RfOn(), 0);
    EXPECT_EQ(Sent(), std::vector<std::string>(CReader::kTagTries, "F00001"));
}

// Answers that say "done" but do not hold what the command asked for. Each is a failed try: the session
// tries again and takes the whole answer that follows; after ten the command fails, marks the answer
// malformed and hands out nothing. Data of other blocks can be told only where its length differs (the
// answer names no block): here a read of the last block answered with the blocks behind it, of which there
// are none.
TEST_F(TagCommandTest, AMalformedDataAnswerIsAFailedTryAndNeverAValue) {
    StartSim();
    Connect();
    uint32_t words[12];
    std::string text;
    // Everything a command can hand out, from sentinels that stand for the caller's earlier values.
    const auto clear = [&] {
        std::fill(std::begin(words), std::end(words), 0x5E7E1A1Eu);
        text = "~sentinel~";
    };
    const auto outcome = [&] {
        std::string shown;
        for (uint32_t word : words)
            shown += std::to_string(word) + " ";
        return shown + "| " + text;
    };
    clear();
    const std::string untouched = outcome();
    const struct {
        const char* fault;
        const char* command;
        std::function<int()> run;
    } cases[] = {
        {"short", "4C12100Bn", [&] { return reader->ReadBlocks(words, 16, 12); }},
        {"short:1", "4C12100Bn", [&] { return reader->ReadBlocks(words, 16, 12); }},
        {"short", "4C121400n", [&] { return reader->ReadBlocks(words, 20, 1); }},
        {"long", "4C12100Bn", [&] { return reader->ReadBlocks(words, 16, 12); }},
        {"badhex", "4C12000Bn", [&] { return reader->ReadBlocks(words, 0, 12); }},
        {"wrongblock", "4C12FF00n", [&] { return reader->ReadBlocks(words, 255, 1); }},
        {"baduid", "4C16n", [&] { return reader->Inventory(text); }},
        {"shortuid", "4C16n", [&] { return reader->Inventory(text); }},
        {"badresult", "6C1E00A03E08", [&] { return reader->IcMfgCommand(text, 0xA0, 0x3E08); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " on " + c.command);
        clear();
        ASSERT_EQ(c.run(), 0);
        const std::string whole = outcome();
        ASSERT_NE(whole, untouched);

        ClearRecords();
        ASSERT_TRUE(Accepted(sim->control(std::string("fault ") + c.fault + " 1")));
        clear();
        EXPECT_EQ(c.run(), 0);
        EXPECT_EQ(outcome(), whole);
        EXPECT_EQ(Sent(), std::vector<std::string>(2, c.command));
        EXPECT_FALSE(reader->AnswerMalformed());

        ClearRecords();
        ASSERT_TRUE(Accepted(sim->control(std::string("fault ") + c.fault + " 10")));
        clear();
        EXPECT_NE(c.run(), 0);
        EXPECT_TRUE(reader->AnswerMalformed()) << "the reader answered \"done\": no missing tag";
        EXPECT_EQ(outcome(), untouched);
        EXPECT_EQ(Sent(), std::vector<std::string>(CReader::kTagTries, c.command));
    }
}

// A long read that fails in a later chunk leaves the caller's words as they were, the earlier chunks' too.
TEST_F(TagCommandTest, AReadFailingInALaterChunkLeavesEveryWordAsItWas) {
    StartSim();
    Connect();
    ASSERT_TRUE(Accepted(sim->control("fault short@5C 10")));
    std::vector<uint32_t> words(130, 0x5E7E1A1Eu);
    EXPECT_NE(reader->ReadBlocks(words.data(), 28, 130), 0);
    EXPECT_EQ(Sent().front(), "4C121C3Fn");
    EXPECT_EQ(Sent().back(), "4C125C3Fn");
    EXPECT_EQ(std::count(words.begin(), words.end(), 0x5E7E1A1Eu), 130);
}

// A broken-off answer is shorter than the one before it; the check must not read the older text.
TEST_F(TagCommandTest, CutAnswerDoesNotPassOnAnOlderAnswer) {
    StartSim();
    Connect();
    ASSERT_EQ(reader->RfOn(), 0);
    ClearRecords();
    ASSERT_TRUE(Accepted(sim->control("fault cut 1")));
    EXPECT_EQ(reader->RfOn(), 0);
    EXPECT_EQ(Sent(), std::vector<std::string>(2, "F00001"));
}

} // namespace
