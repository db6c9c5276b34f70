// The reader and tag model driven directly, with simulated time, so timing rules can be checked exactly.
#include "ReaderModel.h"
#include "FaultPlan.h"
#include "ReaderCommands.h"
#include "SensorTag.h"

#include <gtest/gtest.h>

namespace {
constexpr int kMinLoadMs = 1000;
// Starting well above zero leaves room for commands sent before the measurement, such as the field
// switch-off at kStart - 50.
constexpr int64_t kStart = 10000;
constexpr uint32_t kStartMonBit = 1u << 15;
constexpr uint32_t kBattErrorBit = 1u << 11;

// Blocks are 32-bit words whose low byte goes out first. The UID fills blocks 2 and 3: 0x03040506
// is sent as 06050403, followed by 02013EE0 from block 2, which is the order the inventory test
// expects.
TagMemory typicalTag() {
    TagMemory memory;
    memory.setBlock(1, 0x00800007); // type 0x80, DSFID 07
    memory.setBlock(2, 0xE03E0102);
    memory.setBlock(3, 0x03040506);
    // The second-lowest byte is the step in hundredths of a degree (0x32 = 50, so 0.50) and the
    // lowest is the offset (0x28 = 40).
    memory.setBlock(14, 0x00003228); // 0.50 degrees per step, 40 degrees offset
    memory.setBlock(17, 0x00000001); // AFI byte 01
    memory.setBlock(20, 0x020000FA); // two interrupt blocks, monArea 250
    return memory;
}

class ReaderModelTest : public ::testing::Test {
protected:
    // Declaration order matters: the tag is built from the temperature source and the reader from
    // the tag, so each must exist before the next. GoogleTest builds a new fixture for each
    // TEST_F, so no tag state carries over between tests.
    TemperatureSource temperature = TemperatureSource::constant(25.0);
    SensorTag tag{typicalTag(), temperature, kMinLoadMs};
    ReaderModel reader{"RKB", tag};

    // The answer text as the host library shows it: a leading ACK becomes the letter A.
    std::string send(const std::string& command, int64_t nowMs = 0, const ContentFaults& faults = {}) {
        // The added letter shifts everything by one: index 0 of the reader's data is position 1 in
        // the strings checked below.
        ReaderAnswer answer = reader.handle(command, nowMs, faults);
        return answer.nak ? "N" : "A" + answer.data;
    }
    uint32_t status() const { return tag.memory().block(SensorTag::kMonStatusBlock); }
    // The first record sits two blocks into the data area because typicalTag reserves two
    // interrupt blocks ahead of it.
    uint32_t firstRecord() const { return tag.memory().block(SensorTag::kFirstMondatBlock + 2); }
};

TEST_F(ReaderModelTest, AnswersPassTheHostChecksAtTheirPositions) {
    EXPECT_NE(send(cmd::kResetReader).find("RKB"), std::string::npos);
    for (const char* rf : {"F00000", "F00001"}) {
        std::string answer = send(rf);
        EXPECT_EQ(answer[0], 'A');
        EXPECT_EQ(answer[7], 'y') << answer;
    }
    std::string inventory = send("4C16n");
    ASSERT_EQ(inventory.substr(0, 7), "A4C160y");
    // UID least significant byte first, then DSFID and AFI: reversed pairs read AFI, DSFID, UID.
    EXPECT_EQ(inventory.substr(9, 20), "060504030201"
                                       "3EE0"
                                       "07"
                                       "01");
    EXPECT_EQ(send("4C12010Fn").substr(0, 15), "A4C120y07008000"); // words from position 7
    // The last two hex digits of a read give the block count minus one: 0F means 16 blocks of
    // eight hex digits, after a seven-character header.
    EXPECT_EQ(send("4C12010Fn").size(), 7u + 16 * 8);
    EXPECT_EQ(send("5C1014nFA000000")[5], '0');
    std::string custom = send("6C1E00A03E04");
    EXPECT_EQ(custom[6], 'y');
    EXPECT_EQ(custom.substr(8, 2), "04");
    EXPECT_EQ(send("bogus"), "N");
}

TEST_F(ReaderModelTest, BlockWritesReadBackLeastSignificantByteFirst) {
    send("5C1010n56341200");
    EXPECT_EQ(tag.memory().block(16), 0x00123456u);
    EXPECT_EQ(send("4C121000n").substr(7), "56341200");
}

TEST_F(ReaderModelTest, ErrorAnswersFailTheHostChecks) {
    // Reads and custom commands report success as 'y' at position 6, writes as '0' at position 5,
    // so checkedPosition also tells which success character must be absent.
    struct Case {
        const char* command;
        ContentFaults faults;
        bool tagPresent;
        std::size_t checkedPosition;
    };
    const Case cases[] = {
        {"4C16n", {}, false, 6},                                    // empty field
        {"4C12F010n", {}, true, 6},                                 // runs past block 255
        {"4C120040n", {}, true, 6},                                 // 65 blocks in one read
        {"5C1003n00000000", {}, true, 5},                           // the UID bank is locked
        {"4C120000n", {TagStatus::RfOff, {}, {}}, true, 6},         // forced RF-off answer
        {"5C1010n00000000", {TagStatus::NoTag, {}, {}}, true, 5},   // forced empty field
        {"6C1E00A03E04", {TagStatus::BadAddress, {}, {}}, true, 6}, // forced address error
        {"6C1E00A01104", {}, true, 6},                              // another maker's custom command
    };
    for (const Case& c : cases) {
        // Presence is set for each case, so the empty field of the first one does not leak into
        // the rest.
        tag.setPresent(c.tagPresent, 0);
        std::string answer = send(c.command, 0, c.faults);
        // The reader still acknowledges the command; the failure shows only in the status
        // character.
        EXPECT_EQ(answer[0], 'A') << c.command;
        EXPECT_NE(answer[c.checkedPosition], c.checkedPosition == 5 ? '0' : 'y')
            << c.command << " " << answer;
    }
    // The refused write to block 3 must leave the UID word unchanged.
    EXPECT_EQ(tag.memory().block(3), 0x03040506u);
}

TEST_F(ReaderModelTest, MeasurementLogsOneRecordOnlyWhenTheFieldStaysOnForTheLoadTime) {
    struct Case {
        const char* name;
        int64_t stopAfterMs;
        const char* interruption; // command sent halfway, or a tag removal
        bool logged;
    };
    const Case cases[] = {
        {"long enough", 3000, nullptr, true},
        {"exactly the minimum", kMinLoadMs, nullptr, true},
        {"too short", kMinLoadMs - 1, nullptr, false},
        {"field switched off", 3000, "F00000", false},
        {"reader reset", 3000, cmd::kResetReader, false},
        {"tag taken out", 3000, "out", false},
        {"field kept on by a read", 3000, "4C121000n", true},
    };
    for (const Case& c : cases) {
        tag.setPresent(true, 0);
        // Clearing the record keeps one logged by an earlier case from passing as a new one. The
        // status block is not cleared here, so expecting a count of 1 again also checks that a new
        // start resets it.
        tag.memory().setBlock(SensorTag::kFirstMondatBlock + 2, 0);
        // Switching the field off first makes the start command itself bring the power back, so
        // the load time runs from kStart.
        send("F00000", kStart - 50);
        send("6C1E00A03E04", kStart); // the field comes back with the command
        // Switching on a field that is already on must not restart the load time. Otherwise the
        // exact-minimum case would have only 999 ms by its stop at kStart + 1000.
        send("F00001", kStart + 1);
        if (c.interruption && std::string(c.interruption) == "out") {
            // The tag is back 2700 ms before the stop, longer than the load time, yet nothing may
            // be logged: regained power does not resume an interrupted measurement.
            tag.setPresent(false, kStart + 200);
            tag.setPresent(true, kStart + 300);
        } else if (c.interruption) {
            send(c.interruption, kStart + 200);
        }
        std::string stop = send("6C1E00A03E08", kStart + c.stopAfterMs);
        // The stop command succeeds even when nothing was logged; only the status bits and the
        // record tell the cases apart.
        EXPECT_EQ(stop[6], 'y') << c.name;
        EXPECT_EQ(status() & 0xFF, c.logged ? 1u : 0u) << c.name;
        EXPECT_EQ((status() & kBattErrorBit) != 0, !c.logged) << c.name;
        EXPECT_EQ(status() & kStartMonBit, 0u) << c.name;
        // 25 degrees with 0.5 degrees per step and 40 degrees offset is raw 130 (0x82), behind 2 interrupt
        // blocks.
        EXPECT_EQ(firstRecord(), c.logged ? 0x82828282u : 0u) << c.name;
    }
}

TEST_F(ReaderModelTest, RecordIsVisibleBeforeTheStopCommand) {
    send("6C1E00A03E04", kStart);
    send("F00001", kStart + 1);
    // The host reads the monitor registers before it sends the stop.
    std::string monreg = send("4C121000n", kStart + 3000);
    // The low byte comes first, so these two digits are the lowest byte of block 16. The record
    // has to be counted once the load time has passed, not when the stop arrives.
    EXPECT_EQ(monreg.substr(7, 2), "01");
}

TEST(RampTest, RecordHoldsTheTemperatureWhenTheLoadTimeIsReached) {
    TemperatureSource temperature = TemperatureSource::ramp(20.0, 60.0, kStart); // one degree a second
    SensorTag tag(typicalTag(), temperature, kMinLoadMs);
    ReaderModel reader("RKA", tag);
    reader.handle("6C1E00A03E04", kStart);
    // By the stop the ramp has reached 25 degrees, which would be raw 130 (0x82). Expecting 0x7A
    // therefore proves that the sample dates from the end of the load time.
    reader.handle("6C1E00A03E08", kStart + 5000);
    // 21 degrees one second after the start: (21 + 40) / 0.5 = 122.
    EXPECT_EQ(tag.memory().block(SensorTag::kFirstMondatBlock + 2), 0x7A7A7A7Au);
}

TEST(TagTypeTest, CalibrationBlockFollowsTheTagType) {
    TemperatureSource temperature = TemperatureSource::constant(37.0);
    TagMemory memory = typicalTag();
    SensorTag tag(memory, temperature, kMinLoadMs);
    tag.setTagType(SensorTag::kType90);
    // Changing the type carries the same calibration word over to the block that type uses.
    EXPECT_EQ(tag.memory().block(SensorTag::kCalibrationBlock90), 0x00003228u);
    EXPECT_EQ(tag.tagType(), SensorTag::kType90);
    EXPECT_EQ(tag.rawTemperature(37.0), 154);                          // (37 + 40) / 0.5
    tag.memory().setBlock(SensorTag::kCalibrationBlock90, 0x00002A05); // 0.42 per step, 5 offset
    // The changed calibration block takes effect at once: (37 + 5) / 0.42 = 100. The next two
    // results would fall outside a byte and are clamped to 255 and 0.
    EXPECT_EQ(tag.rawTemperature(37.0), 100);
    EXPECT_EQ(tag.rawTemperature(500.0), 255);
    EXPECT_EQ(tag.rawTemperature(-100.0), 0);
}

TEST(FaultPlanTest, FaultsWaitForTheCommandsTheyApplyTo) {
    FaultPlan plan;
    std::string error;
    ASSERT_TRUE(plan.add("notag", 2, error));
    ASSERT_TRUE(plan.add("family:XYZ", 1, error));
    ASSERT_TRUE(plan.add("delay:40", 1, error));
    EXPECT_FALSE(plan.add("family:TOOLONG", 1, error));
    EXPECT_FALSE(plan.add("delay:x", 1, error));
    EXPECT_FALSE(plan.add("smoke", 1, error));

    // The delay was added last but is taken first, because it applies to this kind of command
    // while the other two faults stay queued.
    FaultPlan::Effect config = plan.take(ReaderModel::CommandKind::Other);
    EXPECT_EQ(config.delayMs, 40);
    EXPECT_EQ(config.content.tagStatus, TagStatus::Ok);
    EXPECT_EQ(plan.take(ReaderModel::CommandKind::Identify).content.family, "XYZ");
    EXPECT_EQ(plan.take(ReaderModel::CommandKind::Tag).content.tagStatus, TagStatus::NoTag);
    EXPECT_EQ(plan.take(ReaderModel::CommandKind::Tag).content.tagStatus, TagStatus::NoTag);
    // The count of 2 is used up, so the third tag command is answered normally.
    EXPECT_EQ(plan.take(ReaderModel::CommandKind::Tag).content.tagStatus, TagStatus::Ok);
    EXPECT_EQ(plan.describe(), "none");
}

TEST(FaultPlanTest, AnIdentifyFaultCarriesAnyBytesWrittenAsPercentEscapes) {
    FaultPlan plan;
    std::string error;
    ASSERT_TRUE(plan.add("identify:%1B]0;RKB%07-01%20x", 1, error)) << error;
    // One bad escape rejects the whole text, even after a valid one as in the last entry.
    for (const char* malformed : {"identify:", "identify:%1", "identify:%ZZ", "identify:%00%0"}) {
        EXPECT_FALSE(plan.add(malformed, 1, error)) << malformed;
    }
    EXPECT_FALSE(plan.add("identify:" + std::string(65, 'A'), 1, error));
    // A tag command neither receives the identify fault nor uses it up.
    EXPECT_EQ(plan.take(ReaderModel::CommandKind::Tag).content.identifyAnswer, "");
    EXPECT_EQ(plan.take(ReaderModel::CommandKind::Identify).content.identifyAnswer, "\x1b]0;RKB\x07-01 x");
    EXPECT_EQ(plan.describe(), "none");
}

// The data faults answer "done" with exactly the wrong data they name, so the host's checks meet it.
TEST_F(ReaderModelTest, DataFaultsAnswerDoneWithTheWrongDataTheyName) {
    // The default of -1 stands for no block count given; a short answer then lacks just its last
    // block.
    const auto with = [](DataFault fault, int shortBlocks = -1) {
        ContentFaults faults;
        faults.data = fault;
        faults.shortBlocks = shortBlocks;
        return faults;
    };
    // The fault-free answers are recorded first and serve as the material for the expected faulty
    // ones.
    const std::string twelve = send("4C12100Bn"); // blocks 16 to 27
    const std::string block28 = send("4C121C00n").substr(7);
    const std::string inventory = send("4C16n");
    // Edge cases: a short read keeps at most one block fewer than requested, so a one-block read
    // returns only the header. A long read ending at block 255 gains a zero word. A wrong-block
    // read is shifted up by one, so blocks 248 to 255 would run to 256 and come back without data.
    // The short UID keeps 14 of its 16 digits.
    const struct {
        const char* name;
        std::string command;
        ContentFaults faults;
        std::string answer;
    } cases[] = {
        {"short", "4C12100Bn", with(DataFault::Short), twelve.substr(0, 7 + 11 * 8)},
        {"short:1", "4C12100Bn", with(DataFault::Short, 1), twelve.substr(0, 7 + 8)},
        {"short:12 keeps one fewer", "4C12100Bn", with(DataFault::Short, 12), twelve.substr(0, 7 + 11 * 8)},
        {"short of one block", "4C121C00n", with(DataFault::Short), "A4C120y"},
        {"long", "4C12100Bn", with(DataFault::Long), twelve + block28},
        {"long at the end", "4C12FF00n", with(DataFault::Long), send("4C12FF00n") + "00000000"},
        {"badhex", "4C12100Bn", with(DataFault::BadHex), twelve.substr(0, 7 + 11 * 8) + "ZZZZZZZZ"},
        {"wrongblock", "4C120F00n", with(DataFault::WrongBlock), "A4C120y" + twelve.substr(7, 8)},
        {"wrongblock at the end", "4C12F807n", with(DataFault::WrongBlock), "A4C120y"},
        {"baduid", "4C16n", with(DataFault::BadUid), "A4C160y01\x1b]0;XY\x07=cmd|\x1b[2J0701"},
        {"shortuid", "4C16n", with(DataFault::ShortUid), inventory.substr(0, 9 + 14) + "0701"},
        {"badresult", "6C1E00A03E08", with(DataFault::BadResult), "A6C1E0y0ZZ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send(c.command, 0, c.faults), c.answer) << c.name;
    }
}

TEST(FaultPlanTest, DataFaultsWaitForTheirCommandAndTheNamedBlock) {
    FaultPlan plan;
    std::string error;
    // One block is kept, and only in reads that start at hex block 1C, which is 28.
    ASSERT_TRUE(plan.add("short:1@1C", 1, error));
    ASSERT_TRUE(plan.add("baduid", 1, error));
    ASSERT_TRUE(plan.add("badresult", 1, error));
    for (const char* bad : {"short@1", "short@1G", "long:2", "short:", "short:x", "baduid@00", "wrong"}) {
        EXPECT_FALSE(plan.add(bad, 1, error)) << bad;
    }
    const auto take = [&plan](const std::string& command) {
        // The plan needs the kind to match the fault and the command text to find the block it
        // addresses.
        return plan.take(ReaderModel::classify(command), command).content;
    };
    EXPECT_EQ(take("4C12100Bn").data, DataFault::None) << "a read from another block";
    // A write to the named block leaves the fault waiting, since it applies to reads.
    EXPECT_EQ(take("5C101CnFA000000").data, DataFault::None);
    const ContentFaults read = take("4C121C3Fn");
    EXPECT_EQ(read.data, DataFault::Short);
    EXPECT_EQ(read.shortBlocks, 1);
    EXPECT_EQ(take("4C121C3Fn").data, DataFault::None) << "counted down";
    // The custom command gets its fault ahead of the UID fault that was added earlier; the kind of
    // command decides, not the order of adding.
    EXPECT_EQ(take("6C1E00A03E04").data, DataFault::BadResult);
    EXPECT_EQ(take("4C16n").data, DataFault::BadUid);
    EXPECT_EQ(plan.describe(), "none");
}

TEST(TagMemoryTest, ImageTextRoundTripsAndRejectsBadLines) {
    TagMemory memory;
    std::string error;
    ASSERT_TRUE(memory.parseImage("# comment\n0 00010003\n\n255 1406F740  # startup date\n", error)) << error;
    EXPECT_EQ(memory.block(255), 0x1406F740u);
    TagMemory copy;
    ASSERT_TRUE(copy.parseImage(memory.imageText(), error));
    // Blocks that were never given are left out of the text, and comments and blank lines do not
    // survive the round trip.
    EXPECT_EQ(copy.imageText(), "0 00010003\n255 1406F740\n");
    // In turn: a block number past 255, too few digits, a digit that is not hex, a block number
    // that is not decimal, and extra text after the value.
    for (const char* bad : {"256 00000000", "1 123", "1 0000000G", "x 00000000", "1 00000000 7"}) {
        EXPECT_FALSE(copy.parseImage(bad, error)) << bad;
        EXPECT_EQ(copy.block(0), 0x00010003u) << "a failed load changes nothing";
    }
}
} // namespace
