// The tag operations against a scripted reader in this process, on a clock that does not wait: what they
// send, show and report on the main paths and when answers are short, a try fails or the reader is lost.
// The same operations against readersim are in TagOperationsTest and ReadoutTest.
#include "InventoryOperation.h"
#include "MeasurementOperation.h"
#include "MonitorReadout.h"
#include "ReaderWorker.h"
#include "TagConfiguration.h"

#include "FakeReaderClock.h"
#include "ScriptedReader.h"

#include "dravlink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Command texts are compared whole and in order with what the reader was sent, so an extra or
// repeated command fails a test just as a missing one does.
const std::string kRfOn = "F00001";
const std::string kRfOff = "F00000";
const std::string kReadUid = "4C12000Fn";
const std::string kReadMonreg = "4C12100Bn";
const std::string kIcMfgStart = "6C1E00A03E04";
const std::string kIcMfgStop = "6C1E00A03E08";
// A tag command's "no tag" answer, as the reader gives it for each try.
const ScriptedReader::Reply kNoTag = {DRAVLINK_OK, "A4C121n"};

// One object takes the place of the three page views. It keeps the last value of what the tests
// compare; the empty overrides take calls that no test here looks at. An operation writes to it
// while it runs, and the test reads it afterwards.
class RecordingPages : public InventoryPageView, public MeasurementPageView, public ResultsReadoutView {
public:
    void ClearInventory() override {}
    void ShowUidText(const std::string& text) override { uidText = text; }
    void SetInventoryGauge(int) override {}
    void ShowInventory(const InventoryResult& result) override { inventory = result; }

    void ShowStatus(const std::string& text) override { status = text; }
    void ShowTemperature(const std::string& text) override { temperature = text; }
    void ShowResultsText(const std::string& text) override { resultsText = text; }
    void FieldSwitched(bool) override {}
    void MeasurementStarted() override {}
    void MeasurementRead(const MeasurementResult&) override {}

    void SetGaugeRange(int) override {}
    void SetGauge(int position) override { gauge = position; }
    void ReplaceText(const char* value) override { text = value; }
    void ClearText() override { text.clear(); }
    void AppendText(const std::string& value) override { text += value; }
    void ResetMonitorData() override {}

    std::string uidText;
    InventoryResult inventory;
    std::string status;
    // A marker instead of empty text, so that a test can tell "no temperature was shown" from "an
    // empty one was shown".
    std::string temperature = "(none)";
    std::string resultsText;
    int gauge = -1;
    std::string text;
};

// Configuration(), Measurement() and Readout() build a new operation at each call, on the same
// reader, results and pages. What has to last from one call to the next therefore lives in those
// or in the scripted tag.
class TagOperationsUnitTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. The log is cleared last, so that a
    // test's list starts with its own first command and not with what connecting sent.
    void SetUp() override {
        ASSERT_TRUE(tag.LoadImage(std::string(SIM_IMAGES_DIR) + "/fresh-tag.img"));
        ASSERT_TRUE(reader().ConnectPort("COM3"));
        tag.sent.clear();
    }
    CReader& reader() { return *session.reader; }
    TagConfiguration Configuration() { return TagConfiguration(reader(), session.results, pages); }
    MeasurementOperation Measurement() { return MeasurementOperation(reader(), session.results, pages); }
    MonitorReadout Readout() { return MonitorReadout(reader(), session.results, pages); }
    // The tag logged one record of the measurement: raw 0x7F, 23.5 degrees on the fresh tag's scale.
    void LogOneRecord() {
        // Block 16 is 10 hex, where the MONREG read 4C1210 starts; block 28 is 1C hex, the block
        // that 4C121C00n reads. With 0 in block 16 the readout finds no sample.
        tag.SetBlock(16, 0x00000001);
        tag.SetBlock(28, 0x0000007F);
    }

    // The tag and the clock are declared before the session, which is built on both. Members are
    // destroyed in reverse order, so the session goes first.
    ScriptedReader tag;
    FakeReaderClock clock;
    TagSession session{nullptr, tag.Link(), &clock};
    RecordingPages pages;
};

TEST_F(TagOperationsUnitTest, InventoryTellsATagAnEmptyFieldAndALostReaderApart) {
    InventoryOperation inventory(reader(), pages);
    const InventoryResult found = inventory.Run(false);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.fields.uid, "E0 3E 48 20 1A 2B 3C 4D ");

    tag.tagPresent = false;
    const InventoryResult empty = inventory.Run(true);
    EXPECT_FALSE(empty.found);
    // "No tag" is still an answer from the reader, so it must not count as a lost one.
    EXPECT_FALSE(empty.readerLost);

    tag.Lose();
    tag.sent.clear();
    const InventoryResult lost = inventory.Run(false);
    EXPECT_FALSE(lost.found);
    EXPECT_TRUE(lost.readerLost);
    EXPECT_EQ(tag.sent, std::vector<std::string>{"4C16n"}) << "one try finds the reader gone";
    EXPECT_TRUE(pages.inventory.readerLost);
}

TEST_F(TagOperationsUnitTest, ReaderDefaultWaitsOnTheSessionsClock) {
    InventoryOperation(reader(), pages).ResetReader();
    // The fake clock records the waits instead of waiting, so the list proves their lengths and
    // their order: first the reader's restart, then the operation's own wait.
    EXPECT_EQ(clock.sleeps, (std::vector<int>{static_cast<int>(CReader::kReaderRestartWaitMs),
                                              InventoryOperation::kReaderDefaultWaitMs}));
    EXPECT_EQ(pages.uidText, "Reader set to default status");
    EXPECT_EQ(tag.sent.front(), "1001");
}

TEST_F(TagOperationsUnitTest, ConfigureWritesAreaTimerAndLimitsAndStopsARunningTagFirst) {
    EXPECT_TRUE(Configuration().Run());
    // The block number follows 5C10 in hex: 14, 15 and 12 are blocks 20, 21 and 18. No logging
    // runs here, so no stop command is sent and no wait is needed.
    EXPECT_EQ(tag.sent, (std::vector<std::string>{kRfOn, kReadUid, kReadMonreg, "5C1014nFA000000",
                                                  "5C1015n00000000", "5C1012n00000000"}));
    EXPECT_TRUE(clock.sleeps.empty());

    tag.SetBlock(16, 0x0000C312); // logging: STARTMON set
    tag.SetBlock(18, 0x12345678);
    tag.sent.clear();
    TagConfiguration configuration = Configuration();
    EXPECT_TRUE(configuration.Run());
    EXPECT_EQ(clock.sleeps, std::vector<int>{TagConfiguration::kStopLoggingWaitMs});
    ASSERT_EQ(tag.sent.size(), 7u);
    // The stop rewrites block 16 with bits 15 and 14 cleared: 0x0000C312 becomes 0x00000312, sent
    // low byte first as 12030000. It has to come before the area, timer and limit writes.
    EXPECT_EQ(tag.sent[3], "5C1010n12030000");
    // Block 18 gets back the value it held: 0x12345678 goes out low byte first as 78563412.
    EXPECT_EQ(tag.sent[6], "5C1012n78563412");
    EXPECT_EQ(pages.status, "Tag Configured for batteryless measurement!");
}

// Each step fails on its own: no tag for every try, an answer cut short for every try, or the reader lost.
TEST_F(TagOperationsUnitTest, AConfigurationStepThatFailsEndsItWithThatStepsError) {
    const ScriptedReader::Reply shortRead = {DRAVLINK_OK, "A4C120y0102"};
    const ScriptedReader::Reply cut = {DRAVLINK_MISSING_CONTROL, "A5C100"};
    const struct {
        const char* step;
        ScriptedReader::Reply reply;
        const char* status;
        // The commands before the failing step plus its ten tries. The area write follows field
        // on, UID and MONREG, so its case is 3 + 10 = 13. The exact count also proves that nothing
        // is sent after the last try.
        size_t sent;
    } cases[] = {
        {"4C1210", kNoTag, "Reading MONREG Bank - Error", 2 + 10},
        {"4C1210", shortRead, "Reading MONREG Bank - Error", 2 + 10},
        {"5C1014", cut, "Writing Area - Error", 3 + 10},
        {"5C1015", kNoTag, "Writing Timer - Error", 4 + 10},
        {"5C1012", cut, "Writing Temlimit - Error", 5 + 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        tag.sent.clear();
        // The bad reply has to last for every try, since one good answer would let the step pass.
        tag.Then(c.step, c.reply, CReader::kTagTries);
        EXPECT_FALSE(Configuration().Run());
        EXPECT_EQ(pages.status, c.status);
        EXPECT_EQ(tag.sent.size(), c.sent);
    }

    tag.Lose();
    tag.sent.clear();
    EXPECT_FALSE(Configuration().Run());
    EXPECT_EQ(pages.status, "Reading MONREG Bank - Error");
    EXPECT_EQ(tag.sent, std::vector<std::string>{kRfOn}) << "the lost reader gets no further command";
}

TEST_F(TagOperationsUnitTest, MeasurementReadsTheLoggedSampleAndStampsItWithTheSessionsClock) {
    MeasurementOperation measurement = Measurement();
    measurement.SwitchFieldOn();
    EXPECT_EQ(clock.sleeps,
              (std::vector<int>{MeasurementOperation::kRfOnSettleMs, MeasurementOperation::kRfOnReadyMs}));
    tag.sent.clear();
    clock.sleeps.clear();

    ASSERT_TRUE(measurement.Start());
    EXPECT_TRUE(tag.measuring);
    // Start() waits for the field gap but not for the load time. The caller lets that pass and
    // hands its length to StopAndRead().
    EXPECT_EQ(clock.sleeps, std::vector<int>{MeasurementOperation::kFieldGapMs});
    LogOneRecord();
    clock.Sleep(std::chrono::milliseconds(400)); // the caller's load time
    const MeasurementResult result = measurement.StopAndRead(400);

    EXPECT_TRUE(result.completed);
    EXPECT_TRUE(result.measured);
    EXPECT_FALSE(tag.measuring);
    EXPECT_EQ(result.rawSample, 0x7F);
    EXPECT_DOUBLE_EQ(result.celsius, 23.5);
    EXPECT_EQ(result.uid, "E03E48201A2B3C4D");
    EXPECT_EQ(result.time, clock.WallTime());
    // Split in two because a hex escape takes every hex digit that follows: "\xB0C" would be read
    // as one number, not as the degree byte B0 and a C.
    EXPECT_EQ(pages.temperature, "23.50 \xB0"
                                 "C");
    // The field drops once, just before the start command, and is on again for the reads. MONREG
    // is read before the stop command, and the one record takes a single read, of block 1C.
    EXPECT_EQ(tag.sent, (std::vector<std::string>{kRfOn, kRfOff, kIcMfgStart, kRfOn, kRfOn, kReadMonreg,
                                                  kIcMfgStop, kReadUid, "4C121C00n"}));

    // Nothing logged: the field did not load the tag long enough.
    tag.SetBlock(16, 0);
    ASSERT_TRUE(measurement.Start());
    const MeasurementResult unloaded = measurement.StopAndRead(0);
    // The steps ran to the end but the tag had no sample to give. A failed step leaves both flags
    // false.
    EXPECT_TRUE(unloaded.completed);
    EXPECT_FALSE(unloaded.measured);
    EXPECT_EQ(pages.temperature, "Bat Error");
}

// A failed step leaves no temperature: not one from before, not "Bat Error". A reader gone is told as
// such, not as a tag's error.
TEST_F(TagOperationsUnitTest, AFailedMeasurementStepShowsItsErrorAndNeverATemperature) {
    const ScriptedReader::Reply shortData = {DRAVLINK_OK, "A4C120y0102"};
    // 17 * 8 zeros are 136 digits, or 17 blocks of eight digits. An answer too long for the UID
    // bank must fail the step as one too short does.
    const ScriptedReader::Reply longUid = {DRAVLINK_OK, "A4C120y" + std::string(17 * 8, '0')};
    const struct {
        const char* step;
        ScriptedReader::Reply reply;
        const char* failure;
        bool lose; // the reader goes away at this step instead
    } cases[] = {
        {"4C1210", kNoTag, "Reading MONREG Bank - Error", false},
        {"6C1E00A03E08", {DRAVLINK_OK, "A6C1E1n"}, "Stop ICMfg CMD - Error", false},
        {"4C1200", longUid, "Reading UID Bank - Error", false},
        {"4C121C", shortData, "Reading MONDAT Bank - Error", false},
        {"4C1200", {}, MeasurementOperation::kReaderLostFailure, true},
    };
    // The case that loses the reader has to stay last: nothing in the loop brings the link back,
    // and a later Start() would fail its ASSERT.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        LogOneRecord();
        // Start() and StopAndRead() run on two separate operation objects, so the second must not
        // depend on anything kept in the first.
        ASSERT_TRUE(Measurement().Start());
        if (c.lose)
            tag.loseAt = c.step;
        else
            tag.Then(c.step, c.reply, CReader::kTagTries);
        // Set after Start(), so that any temperature StopAndRead() showed would replace the
        // marker.
        pages.temperature = "(none)";
        const MeasurementResult result = Measurement().StopAndRead(0);
        EXPECT_FALSE(result.completed);
        EXPECT_FALSE(result.measured);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(pages.temperature, "(none)");
        EXPECT_EQ(reader().IsLinkLost(), c.lose);
    }
}

TEST_F(TagOperationsUnitTest, ReadoutReadsEveryBankWritesTheReportAndSwitchesTheFieldOff) {
    EXPECT_TRUE(Readout().Run(true, FakeReaderClock::kStart));
    EXPECT_EQ(clock.sleeps, std::vector<int>{MonitorReadout::kPowerUpMs});
    EXPECT_EQ(tag.sent.front(), kRfOn);
    EXPECT_EQ(tag.sent.back(), kRfOff);
    EXPECT_NE(pages.text.find("UID:\t0xE03E48201A2B3C4D"), std::string::npos) << pages.text;
    EXPECT_EQ(pages.gauge, MonitorReadout::kGaugeRange);
}

TEST_F(TagOperationsUnitTest, AReadoutBankThatFailsShowsItsErrorAndSwitchesTheFieldOff) {
    const struct {
        const char* step;
        ScriptedReader::Reply reply;
        const char* text;
    } cases[] = {
        {"4C1200", kNoTag, "Reading UID Bank - Error"},
        {"4C1210", {DRAVLINK_OK, "A4C120y0102"}, "Reading MONREG Bank - Error"},
        {"4C1210", {DRAVLINK_TIMEOUT, {}}, "Reading MONREG Bank - Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tag.sent.clear();
        tag.Then(c.step, c.reply, CReader::kTagTries);
        EXPECT_FALSE(Readout().Run(true, FakeReaderClock::kStart));
        EXPECT_EQ(pages.text, c.text);
        // A failed configuration ends with the failing try, but a failed readout still sends the
        // field-off command, after timeouts as well.
        EXPECT_EQ(tag.sent.back(), kRfOff);
    }
    tag.sent.clear();
    // The scripted reader is still connected here: the flag alone ends the run, before even a
    // field command is sent.
    EXPECT_FALSE(Readout().Run(false, FakeReaderClock::kStart));
    EXPECT_EQ(pages.text, "No Reader connected");
    EXPECT_TRUE(tag.sent.empty());
}

} // namespace
