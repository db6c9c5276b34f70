// The logged exchange: what the console shows around one command and what the reader receives.
#include "ReaderCommands.h"
#include "SimReaderTest.h"

#include <string>
#include <vector>

namespace {

using ReaderExchangeTest = SimReaderTest;

TEST_F(ReaderExchangeTest, LogsTheCommandBeforeSendingAndTheAnswerAfter) {
    StartSim();
    Connect();
    // Append stores the line and then calls onAppend, so this holds how many commands the
    // simulator had received when the TX line was written. The single 0 expected below shows that
    // the line came before the sending.
    std::vector<size_t> receivedAtTx;
    console.onAppend = [&](const std::string& line) {
        if (line.rfind("TX >> ", 0) == 0)
            receivedAtTx.push_back(Sent().size());
    };

    const CReader::ExchangeResult result = reader->Exchange(cmd::kInventory);

    // Seven characters of header, then tag count 01, the UID with its least significant byte
    // first, DSFID 00 and AFI 01: 29 characters in all.
    const std::string answer = "A4C160y014D3C2B1A20483EE00001";
    EXPECT_EQ(console.lines, (std::vector<std::string>{"TX >> S4C16n\n", "RX << " + answer + "\n"}));
    EXPECT_EQ(receivedAtTx, std::vector<size_t>{0});
    EXPECT_EQ(Sent(), std::vector<std::string>{cmd::kInventory});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.answer, answer);
    EXPECT_EQ(result.shownLength, static_cast<int>(answer.size()));
}

TEST_F(ReaderExchangeTest, RendersControlCharactersOfTheAnswer) {
    StartSim();
    Connect();
    // The identification answer holds one blank, shown as a name three characters longer.
    const CReader::ExchangeResult result = reader->Exchange(cmd::kResetReader);
    EXPECT_EQ(console.lines.back(), "RX << ARKB-01[SP]readersim\n");
    EXPECT_EQ(result.answer, "ARKB-01 readersim");
    EXPECT_EQ(result.shownLength, static_cast<int>(result.answer.size()) + 3);
}

TEST_F(ReaderExchangeTest, TimeoutLogsOnlyTheCommandAndGivesNoAnswer) {
    StartSim();
    Connect();
    // Only one answer is suppressed, and one is enough: Exchange sends once and leaves further
    // tries to its callers, so no second TX line appears.
    ASSERT_EQ(sim->control("fault silent 1").rfind("OK", 0), 0u);

    const CReader::ExchangeResult result = reader->Exchange(cmd::kInventory);
    EXPECT_EQ(result.status, 104);
    EXPECT_EQ(result.answer, "");
    EXPECT_EQ(result.shownLength, 0);
    EXPECT_EQ(console.lines, std::vector<std::string>{"TX >> S4C16n\n"});
}

// The simulator is not started here, so Sent() must not be called: it would go through a null sim.
TEST_F(ReaderExchangeTest, PortNotOpenLogsOnlyTheCommand) {
    // No port was ever opened under the session's name.
    EXPECT_EQ(reader->Exchange(cmd::kFieldOn).status, -2);
    EXPECT_EQ(console.lines, std::vector<std::string>{"TX >> SF00001\n"});
}

TEST_F(ReaderExchangeTest, OverlongCommandLineStillEndsItsLine) {
    // With the seven characters of "TX >> S" and the newline, the full line would be eight longer
    // than the 7s alone. It is cut at the end of the command, and the newline keeps the last
    // place.
    const std::string command(CReader::kBufferSize - 1, '7');
    reader->Exchange(command);
    ASSERT_EQ(console.lines.size(), 1u);
    const std::string& line = console.lines[0];
    EXPECT_EQ(line.size(), static_cast<size_t>(CReader::kBufferSize - 1));
    EXPECT_EQ(line.rfind("TX >> S777", 0), 0u);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(reader->CurrentTextLength(), CReader::kBufferSize - 1);
}

} // namespace
