// The inventory, configuration and measurement operations without a window, against readersim: what they
// send, in which order, and what they show and report. Also the reader worker that runs them.
// The program's own pauses (the tag powering up, the reader restarting) go through a clock that does not
// wait: readersim answers at once. What readersim models in real time, the measurement's load, stays real.

#include "CReader.h"
#include "ConsoleTap.h"
#include "FakeReaderClock.h"
#include "InventoryOperation.h"
#include "MeasurementOperation.h"
#include "ReaderCommands.h"
#include "ReaderWorker.h"
#include "SimProcess.h"
#include "TagConfiguration.h"
#include "ThreadCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iomanip>
#include <thread>

namespace {

constexpr int kPort = 7;

const std::string kRfOn = cmd::kFieldOn;
const std::string kRfOff = cmd::kFieldOff;
const std::string kInventory = cmd::kInventory;
const std::string kReadUid = cmd::kReadUid;
const std::string kReadMonreg = cmd::kReadMonreg;
// The start and stop commands differ in their last byte alone, 04 and 08, while the console writes
// the same line for both.
const std::string kIcMfgStart = "6C1E00A03E04";
const std::string kIcMfgStop = "6C1E00A03E08";
// Ten faults use up the ten tries an operation gives a command, so that command fails for good and
// the one after it works again.
const std::string kNoTag = "fault notag 10";

// The inventory and measurement pages as plain records.
class RecordingPages : public InventoryPageView, public MeasurementPageView {
public:
    void ClearInventory() override { uidText = "(cleared)"; }
    void ShowUidText(const std::string& text) override { uidText = text; }
    void SetInventoryGauge(int position) override { inventoryGauge = position; }
    void ShowInventory(const InventoryResult& result) override { inventory = result; }

    // Keeps the whole sequence, because some tests check the texts in between and not just the
    // last one.
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void ShowTemperature(const std::string& text) override { temperature = text; }
    void ShowResultsText(const std::string& text) override { resultsText = text; }
    void FieldSwitched(bool on) override { field.push_back(on); }
    void MeasurementStarted() override { ++starts; }
    void MeasurementRead(const MeasurementResult& result) override { reads.push_back(result); }

    std::string Status() const { return statuses.empty() ? "" : statuses.back(); }

    std::string uidText;
    int inventoryGauge = -1;
    InventoryResult inventory;
    std::vector<std::string> statuses;
    // A mark no operation writes: a test can tell "not touched" from the empty text that
    // configuring puts there.
    std::string temperature = "(none)";
    std::string resultsText;
    std::vector<bool> field;
    int starts = 0;
    std::vector<MeasurementResult> reads;
};

class TagOperationsTest : public ::testing::Test {
protected:
    // The family goes in front of the caller's arguments. An ASSERT in a helper leaves the helper
    // and not the test, so the test body would run on after a failed scan.
    void Connect(std::vector<std::string> simArgs = {}) {
        simArgs.insert(simArgs.begin(), {"--family", "RKB"});
        sim = std::make_unique<SimProcess>(simArgs);
        sim->mapToCom(kPort);
        tap.sim = sim.get();
        ASSERT_TRUE(reader.ScanPort(kPort));
        sim->clearLog();
    }
    void ConnectWithImage(const std::string& image) { Connect({"--image", SimProcess::imagePath(image)}); }
    // Swaps the tag's memory in a simulator that is already connected, so Connect must come first.
    // The file can go as soon as the simulator has answered OK.
    void Load(const std::string& imageText) {
        const std::string image = testing::TempDir() + "tag-operations.img";
        std::ofstream(image) << imageText;
        ASSERT_EQ(sim->control("load " + image).substr(0, 2), "OK");
        std::remove(image.c_str());
        // Keeps the log to the commands of the operation that follows.
        sim->clearLog();
    }
    void TearDown() override { reader.Disconnect(); }

    std::vector<std::string> Sent() const { return sim->receivedCommands(); }
    size_t CountSent(const std::string& command) const {
        const auto sent = Sent();
        return static_cast<size_t>(std::count(sent.begin(), sent.end(), command));
    }
    TagConfiguration Configuration() { return TagConfiguration(reader, results, pages); }
    // Builds a new operation on the shared reader, results and pages. Start and StopAndRead may
    // therefore run on two different objects, as the failure tests do.
    MeasurementOperation Measurement() { return MeasurementOperation(reader, results, pages); }

    ConsoleTap tap;
    NoWaitWallClock clock;
    // Declared after the tap and the clock it points to, so it is destroyed before them. TearDown
    // disconnects it while the simulator still runs.
    CReader reader{&tap, nullptr, &clock};
    std::unique_ptr<SimProcess> sim;
    MonitorResults results;
    RecordingPages pages;
};

TEST_F(TagOperationsTest, InventoryFindsTheTagOrTriesTwiceWhileContinuous) {
    Connect();
    InventoryOperation inventory(reader, pages);
    // The inventory itself does not switch the field on: the log below has one field command, from
    // here, and then the inventory command.
    inventory.SwitchFieldOn();
    const InventoryResult found = inventory.Run(false);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.fields.uid, "E0 3E 48 20 1A 2B 3C 4D ");
    EXPECT_EQ(found.fields.afi, "01");
    EXPECT_EQ(found.fields.dsfid, "00");
    EXPECT_EQ(pages.uidText, "Searching...") << "the found fields come through ShowInventory";
    EXPECT_EQ(pages.inventoryGauge, 2);
    EXPECT_EQ(Sent(), (std::vector<std::string>{kRfOn, kInventory}));

    ASSERT_EQ(sim->control("fault notag 20").substr(0, 2), "OK");
    sim->clearLog();
    // Two tries in continuous mode, ten in a single run. The log is not cleared in between, hence
    // 2 + 10 below, and the 20 faults cover all 12.
    EXPECT_FALSE(inventory.Run(true).found);
    EXPECT_EQ(CountSent(kInventory), 2u);
    EXPECT_FALSE(inventory.Run(false).found);
    EXPECT_EQ(CountSent(kInventory), 2u + 10u);
    EXPECT_FALSE(pages.inventory.found);
}

TEST_F(TagOperationsTest, ReaderDefaultResetsTheReaderWhenTheLinkIsUp) {
    Connect();
    InventoryOperation inventory(reader, pages);
    inventory.ResetReader();
    EXPECT_EQ(pages.uidText, "Reader set to default status");
    EXPECT_EQ(pages.inventoryGauge, 2);
    EXPECT_TRUE(tap.Saw("Reset Reader\n"));
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().front(), cmd::kResetReader) << "the reset command, then the default configuration";

    // Without a working link the texts still come, but nothing is sent.
    reader.Disconnect();
    // Cleared after Disconnect, so that the empty log says something about ResetReader alone.
    sim->clearLog();
    inventory.ResetReader();
    EXPECT_EQ(pages.uidText, "Reader set to default status");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TagOperationsTest, ConfigureFreshTagWritesAreaTimerAndKeepsTheLimits) {
    ConnectWithImage("fresh-tag.img");
    EXPECT_TRUE(Configuration().Run());
    EXPECT_EQ(pages.Status(), "Tag Configured for batteryless measurement!");
    EXPECT_EQ(pages.temperature, "");
    // Block data goes out lowest byte first. Block 0x14 gets FA000000, which is 0x000000FA or
    // monArea 250; block 0x15, the timer, gets zero; block 0x12 gets back the limits that were
    // read, zero on this tag.
    EXPECT_EQ(Sent(), (std::vector<std::string>{kRfOn, kReadUid, kReadMonreg, "5C1014nFA000000",
                                                "5C1015n00000000", "5C1012n00000000"}));
}

TEST_F(TagOperationsTest, ConfigureRunningTagStopsLoggingFirst) {
    // Stopping clears the two logging bits and keeps the rest: 0xC312 becomes 0x0312 and 0xE312
    // becomes 0x2312, written lowest byte first as 12030000 and 12230000.
    const struct {
        uint32_t monStatus;
        const char* consoleLine;
        const char* written;
    } cases[] = {
        {0x0000C312, "Tag VBAT problem during measurements, hard stopped\n", "5C1010n12030000"},
        {0x0000E312, "Tag Memory Overflow, hard stopped\n", "5C1010n12230000"},
    };
    Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.consoleLine);
        std::ostringstream image;
        // The width holds for the next output alone, which is the status word. Hex and the fill
        // character stay set, but the block numbers are part of the text and so remain decimal.
        image << "1 00800000\n16 " << std::hex << std::uppercase << std::setw(8) << std::setfill('0')
              << c.monStatus << "\n18 12345678\n";
        Load(image.str());
        tap.Clear();
        TagConfiguration configuration = Configuration();
        EXPECT_TRUE(configuration.Run());
        EXPECT_TRUE(tap.Saw(c.consoleLine));
        const auto sent = Sent();
        // Guards the indexes below. The seven are field on, UID, MONREG, the write that stops
        // logging, area, timer and limits.
        ASSERT_EQ(sent.size(), 7u);
        EXPECT_EQ(sent[3], c.written);
        EXPECT_EQ(sent[6], "5C1012n78563412") << "limits and low half of block 18 written back as read";
        // The high limit is the top byte of block 18 and the low limit the byte after it:
        // 0x12345678 gives 0x12 and 0x34.
        EXPECT_EQ(configuration.tempLimitHighSetting, 0x12);
        EXPECT_EQ(configuration.tempLimitLowSetting, 0x34);
    }
}

TEST_F(TagOperationsTest, ConfigurationFailures) {
    // The counts are the commands that went well plus ten tries of the failing one. A failed UID
    // read does not end the configuration: ten tries, then field on, MONREG and three writes make
    // 15. The other failures end it, so a failing area write stops at 3 + 10.
    const struct {
        const char* consoleLine;
        const char* text;
        size_t commandsSent;
    } cases[] = {
        {"Tag Read Adr 00\n", "Tag Configured for batteryless measurement!", 10 + 5},
        {"Tag Read Adr 10\n", "Reading MONREG Bank - Error", 2 + 10},
        {"Tag Write Adr 14\n", "Writing Area - Error", 3 + 10},
        {"Tag Write Adr 15\n", "Writing Timer - Error", 4 + 10},
        {"Tag Write Adr 12\n", "Writing Temlimit - Error", 5 + 10},
    };
    ConnectWithImage("fresh-tag.img");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tap.FaultOn(c.consoleLine, kNoTag);
        sim->clearLog();
        Configuration().Run();
        EXPECT_EQ(pages.Status(), c.text);
        EXPECT_EQ(Sent().size(), c.commandsSent);
    }

    // Logging still running: a failed write of block 16 ends the sequence before any other write.
    ASSERT_EQ(sim->control("load " + SimProcess::imagePath("logging-running.img")).substr(0, 2), "OK");
    // Block 16 is written just when logging has to be stopped first, so this step needs the image
    // of a running tag.
    tap.FaultOn("Tag Write Adr 10\n", kNoTag);
    sim->clearLog();
    EXPECT_FALSE(Configuration().Run());
    EXPECT_EQ(pages.Status(), "Writing MONREG Bank - Error");
    EXPECT_EQ(Sent().size(), 3u + 10u);
}

TEST_F(TagOperationsTest, FieldSwitchesReportTheFieldAfterItsCommand) {
    Connect();
    Measurement().SwitchFieldOn();
    Measurement().SwitchFieldOff();
    EXPECT_EQ(pages.field, (std::vector<bool>{true, false}));
    // Each switch first empties the status and then shows its text, which gives two entries per
    // call.
    EXPECT_EQ(pages.statuses,
              (std::vector<std::string>{"", "Antenna Power On...", "", "Antenna Power Off..."}));
    EXPECT_EQ(Sent(), (std::vector<std::string>{kRfOn, kRfOff}));
}

TEST_F(TagOperationsTest, MeasurementReportsTheWholeResult) {
    // The simulated tag logs a sample once the field has been off its hands for 300 ms of load;
    // the pause of 400 ms below stays above that.
    Connect({"--temp", "23.5", "--min-load-ms", "300"});
    MeasurementOperation measurement = Measurement();
    measurement.PowerField();
    ASSERT_TRUE(measurement.Start());
    EXPECT_EQ(pages.starts, 1);
    EXPECT_EQ(pages.Status(), "Measuring...");
    // A real pause, since the simulator measures the load by its own time and not by the test's
    // clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const MeasurementResult result = measurement.StopAndRead(400);

    EXPECT_TRUE(result.completed);
    EXPECT_TRUE(result.measured);
    EXPECT_DOUBLE_EQ(result.celsius, 23.5);
    EXPECT_EQ(result.loadTimeMs, 400);
    EXPECT_EQ(result.uid, "E03E48201A2B3C4D");
    // The time stamp is compared with the system time, with five seconds of room for a slow
    // machine.
    EXPECT_NEAR(std::difftime(std::time(nullptr), result.time), 0.0, 5.0)
        << "read just now, not at " << result.time;
    EXPECT_EQ(pages.temperature, "23.50 \xB0"
                                 "C");
    EXPECT_EQ(pages.Status(), "");
    EXPECT_EQ(pages.resultsText, "Reading MONDAT Bank...");
    ASSERT_EQ(pages.reads.size(), 1u);
    EXPECT_EQ(pages.reads[0].rawSample, result.rawSample);
    // MONREG is read before the stop command, and the UID and the sample after it. In the last
    // command 1C is the first MONDAT block and 00 the count less one, so a single block is read.
    EXPECT_EQ(Sent(), (std::vector<std::string>{kRfOn, kRfOn, kRfOff, kIcMfgStart, kRfOn, kRfOn, kReadMonreg,
                                                kIcMfgStop, kReadUid, "4C121C00n"}))
        << "one record behind interrupt area 0";

    // Too short a load: the tag logged nothing.
    ASSERT_TRUE(measurement.Start());
    // Started and read at once, with less load than the 300 ms needed. The exchanges succeed, so
    // the result is completed but not measured, and the page shows "Bat Error" in place of a
    // temperature.
    const MeasurementResult unloaded = measurement.StopAndRead(0);
    EXPECT_TRUE(unloaded.completed);
    EXPECT_FALSE(unloaded.measured);
    EXPECT_EQ(pages.temperature, "Bat Error");
    EXPECT_EQ(pages.Status(), "Writing ICMfg CMD Stop...");
}

TEST_F(TagOperationsTest, MeasurementFailures) {
    // Each fault hits one step between stop and sample. The texts must name that step, and the
    // MONDAT error goes to the Results page while the others go to the status line.
    const struct {
        const char* consoleLine;
        int occurrence; // the start and the stop command share their console line
        const char* failure;
        bool inStatus; // else on the Results page
    } cases[] = {
        {"Tag ICMfg Adr A0\n", 2, "Stop ICMfg CMD - Error", true},
        {"Tag Read Adr 10\n", 1, "Reading MONREG Bank - Error", true},
        {"Tag Read Adr 00\n", 1, "Reading UID Bank - Error", true},
        {"Tag Read Adr 1C\n", 1, "Reading MONDAT Bank - Error", false},
    };
    Connect({"--min-load-ms", "0"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        tap.FaultOn(c.consoleLine, kNoTag, c.occurrence);
        // Puts the mark back, so the check at the end of the loop proves that a failed measurement
        // shows no temperature.
        pages.temperature = "(none)";
        ASSERT_TRUE(Measurement().Start());
        const MeasurementResult result = Measurement().StopAndRead(0);
        EXPECT_FALSE(result.completed);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(c.inStatus ? pages.Status() : pages.resultsText, c.failure);
        EXPECT_EQ(pages.temperature, "(none)");
    }

    // No occurrence is given, and the first such line belongs to the start command, so here Start
    // itself fails.
    tap.FaultOn("Tag ICMfg Adr A0\n", kNoTag);
    EXPECT_FALSE(Measurement().Start());
    EXPECT_EQ(pages.Status(), "Start ICMfg CMD - Error");

    // Without MONREG the readout would not know where the sample lies: it ends there, yet the tag still
    // gets its stop command.
    ASSERT_TRUE(Measurement().Start());
    // Forgets the lines of the loop above, which include reads of block 00; otherwise the last
    // check would find one of those.
    tap.Clear();
    tap.FaultOn("Tag Read Adr 10\n", kNoTag);
    sim->clearLog();
    const MeasurementResult result = Measurement().StopAndRead(0);
    EXPECT_TRUE(result.monregReadFailed);
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(CountSent(kIcMfgStop), 1u);
    EXPECT_FALSE(tap.Saw("Tag Read Adr 00\n"));
}

// A reader that answers a bank read "done" with data short, long or not hex ends the measurement with that
// bank's error: no temperature, no "Bat Error", nothing from the bank's earlier image.
TEST_F(TagOperationsTest, AMalformedBankReadEndsTheMeasurementWithItsErrorAndNoTemperature) {
    const struct {
        const char* fault;
        const char* failure;
    } cases[] = {
        {"fault short@1C 10", "Reading MONDAT Bank - Error"},
        {"fault badhex@1C 10", "Reading MONDAT Bank - Error"},
        {"fault short:1@00 10", "Reading UID Bank - Error"},
        {"fault long@00 10", "Reading UID Bank - Error"},
        {"fault badhex@10 10", "Reading MONREG Bank - Error"},
    };
    Connect({"--temp", "23.5", "--min-load-ms", "0"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(Measurement().Start());
        // Armed after Start, so the start commands run undisturbed and the fault meets the bank
        // read after the @ sign.
        ASSERT_EQ(sim->control(c.fault).substr(0, 2), "OK");
        pages.temperature = "(none)";
        const MeasurementResult result = Measurement().StopAndRead(0);
        EXPECT_FALSE(result.completed);
        EXPECT_FALSE(result.measured);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(pages.temperature, "(none)");
    }
    // The same reader with its faults gone measures again.
    ASSERT_TRUE(Measurement().Start());
    const MeasurementResult result = Measurement().StopAndRead(0);
    EXPECT_TRUE(result.measured);
    EXPECT_DOUBLE_EQ(result.celsius, 23.5);
}

TEST(ReaderWorkerTest, RunsJobsInOrderAndCancelDropsTheQueuedOnes) {
    ReaderWorker worker(nullptr);
    std::vector<int> order;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The first job holds the worker until the release, so the three jobs behind it cannot have
    // run when Cancel comes. The shared future is captured by value, which keeps the job copyable.
    worker.Post([released](TagSession&) { released.wait(); });
    for (int i = 1; i <= 3; ++i)
        worker.Post([&order, i](TagSession&) { order.push_back(i); });
    worker.Cancel();
    // Posted after Cancel and must still run: cancelling drops what is queued at that moment and
    // does not close the queue.
    worker.Post([&order](TagSession&) { order.push_back(4); });
    release.set_value();
    // Waits for the worker to finish before the vector is read here; without it the test would
    // race with the last job.
    worker.WaitIdle();
    EXPECT_EQ(order, std::vector<int>{4});
}

// Finishing while a tag command waits for a slow answer: that exchange ends, no further command goes out,
// the reader gets "1000" and the thread is gone.
TEST_F(TagOperationsTest, FinishDuringASlowExchangeEndsAfterItAndDisconnects) {
    // The fixture's own reader stays unconnected; the worker's session talks to this simulator.
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--family", "RKB"});
    sim->mapToCom(kPort);
    tap.sim = sim.get();
    // Counted before the worker exists, so the same number at the end shows that its thread has
    // ended.
    const size_t threadsBefore = ThreadCount();
    auto worker = std::make_unique<ReaderWorker>(&tap);
    bool connected = false;
    // Call returns after the job is done, which is why the local result can be captured by
    // reference and read on the next line.
    worker->Call([&](TagSession& session) { connected = session.reader->ScanPort(kPort); });
    ASSERT_TRUE(connected);
    sim->clearLog();

    std::promise<void> slowExchange;
    // The callback runs as the delay is armed and fulfils a promise, which can be done once; the
    // occurrence of 1 ties it to the first such line.
    tap.FaultOn("Tag Read Adr 10\n", "fault delay:1500", 1, [&] { slowExchange.set_value(); });
    std::atomic<bool> readoutDone{false};
    // The job writes to the pages from the worker's thread, so the test does not look at them
    // until Finish has returned.
    worker->Post([&](TagSession& session) {
        TagConfiguration(*session.reader, session.results, pages).Run();
        readoutDone = true;
    });
    ASSERT_EQ(slowExchange.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // The console line comes just before the command goes out; finish only once the reader holds the
    // exchange, otherwise the worker rightly stops before sending it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls the simulator's own log for the command, with a deadline so that a command that does
    // not come fails the check below instead of hanging the test.
    while (CountSent(kReadMonreg) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(CountSent(kReadMonreg), 1u);
    worker->Finish();
    EXPECT_TRUE(readoutDone);
    // The release command follows MONREG directly: none of the configuration's writes went out
    // after Finish was called.
    EXPECT_EQ(Sent(), (std::vector<std::string>{kRfOn, kReadUid, kReadMonreg, cmd::kReleaseReader}));
    const std::string status = pages.Status();
    // The last eight characters are compared because which write was stopped does not matter here,
    // just that it was reported as failed.
    EXPECT_EQ(status.substr(status.size() - 8), " - Error") << "the write that was not sent failed";
    worker.reset();
    EXPECT_EQ(ThreadCount(), threadsBefore);
}

} // namespace
