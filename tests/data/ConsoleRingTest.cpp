// The console's bounded ring of lines: what it keeps, in which order, and how its start is trimmed.
#include "ConsoleRing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string LineText(uint64_t number) {
    return "RX << line " + std::to_string(number) + "\n";
}

std::string Kept(const ConsoleRing& ring) {
    std::string text;
    ring.ForEachBlockText([&](std::string_view block) {
        text.append(block);
        return true;
    });
    return text;
}

std::string Expected(uint64_t first, uint64_t end) {
    std::string text;
    for (uint64_t number = first; number < end; ++number)
        text += LineText(number);
    return text;
}

TEST(ConsoleRingTest, KeepsTheNewestLinesInOrderAndNeverMoreThanItsLimit) {
    ConsoleRing ring(1000);
    ASSERT_EQ(ring.ChunkLines(), 50u);
    uint64_t offset = 0;
    for (uint64_t number = 0; number < 5321; ++number) {
        ring.Push(LineText(number));
        offset += LineText(number).size();
        ASSERT_LE(ring.Size(), ring.Limit()) << "after line " << number;
        // Once full, a whole chunk goes at a time and no more.
        if (number + 1 >= ring.Limit()) {
            ASSERT_GT(ring.Size(), ring.Limit() - ring.ChunkLines()) << "after line " << number;
        }
    }
    EXPECT_EQ(ring.EndLine(), 5321u);
    EXPECT_EQ(ring.FirstLine() % ring.ChunkLines(), 0u) << "the start moves by whole chunks";
    EXPECT_EQ(ring.EndLine() - ring.FirstLine(), ring.Size());
    EXPECT_EQ(Kept(ring), Expected(ring.FirstLine(), ring.EndLine()));
    EXPECT_EQ(ring.EndOffset(), offset);
    EXPECT_EQ(ring.EndOffset() - ring.FirstOffset(), Kept(ring).size());
}

TEST(ConsoleRingTest, TextFromAnyKeptLineRunsToTheNewest) {
    ConsoleRing ring(100); // chunks of 5
    for (uint64_t number = 0; number < 263; ++number)
        ring.Push(LineText(number));
    // From before the start (lines already trimmed), from a chunk's first line, from its middle, the
    // newest line alone and past the end.
    for (uint64_t from : {uint64_t{0}, ring.FirstLine(), ring.FirstLine() + 5, ring.FirstLine() + 7,
                          ring.EndLine() - 1, ring.EndLine()}) {
        std::string text = "kept|";
        ring.AppendText(from, text);
        EXPECT_EQ(text, "kept|" + Expected(std::max(from, ring.FirstLine()), ring.EndLine())) << from;
    }
}

TEST(ConsoleRingTest, ClearEmptiesTheRingAndNumberingGoesOn) {
    ConsoleRing ring(100);
    for (uint64_t number = 0; number < 137; ++number)
        ring.Push(LineText(number));
    const uint64_t endOffset = ring.EndOffset();
    ring.Clear();
    EXPECT_EQ(ring.Size(), 0u);
    EXPECT_EQ(Kept(ring), "");
    EXPECT_EQ(ring.FirstLine(), 137u);
    EXPECT_EQ(ring.FirstOffset(), endOffset);
    // Lines after the clear start a fresh run of chunks, which trims as before.
    for (uint64_t number = 137; number < 437; ++number) {
        ring.Push(LineText(number));
        ASSERT_LE(ring.Size(), ring.Limit());
    }
    EXPECT_EQ(Kept(ring), Expected(ring.FirstLine(), 437));
    std::string fromMiddle;
    ring.AppendText(ring.FirstLine() + 3, fromMiddle);
    EXPECT_EQ(fromMiddle, Expected(ring.FirstLine() + 3, 437));
}

TEST(ConsoleRingTest, LimitIsKeptWithinItsRange) {
    EXPECT_EQ(ConsoleRing(0).Limit(), ConsoleRing::kFewestLines);
    EXPECT_EQ(ConsoleRing(ConsoleRing::kMostLines + 1).Limit(), ConsoleRing::kMostLines);
    EXPECT_EQ(ConsoleRing().Limit(), 20000u);
}

} // namespace
