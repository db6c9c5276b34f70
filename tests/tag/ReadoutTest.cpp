// The results readout without windows, against readersim: what it sends and what it leaves for the report.
// The tag's power-up pause goes through a clock that does not wait: readersim's tag answers at once.

#include "CReader.h"
#include "ConsoleTap.h"
#include "FakeReaderClock.h"
#include "MonitorReadout.h"
#include "SimProcess.h"
#include "UtcZone.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

constexpr int kPort = 6;

// Keeps the last value handed to each setter, so a test sees the end state, not the history. The
// start values gauge -1 and decodedMonSize -1 tell "not called" from a real zero.
class RecordingView : public ResultsReadoutView {
public:
    void SetGaugeRange(int range) override { gaugeRange = range; }
    void SetGauge(int position) override { gauge = position; }
    void ReplaceText(const char* value) override { text = value; }
    void ClearText() override { text.clear(); }
    void AppendText(const std::string& value) override { text += value; }
    void ResetMonitorData() override { ++resets; }
    void ReadoutDecoded(const MonitorResults& results) override { decodedMonSize = results.monSize; }

    int gaugeRange = 0;
    int gauge = -1;
    int resets = 0;
    int decodedMonSize = -1;
    std::string text;
};

class ReadoutTest : public ::testing::Test {
protected:
    void SetUp() override { PinTimeZoneToUtc(); }

    // The temporary stream closes at the end of its statement, so the image is complete on disk
    // before the simulator process gets its path.
    void StartWithImage(const std::string& imageText) {
        image = testing::TempDir() + "readout-test.img";
        std::ofstream(image) << imageText;
        StartWithImageFile(image);
    }
    void StartWithImageFile(const std::string& path) {
        sim = std::make_unique<SimProcess>(std::vector<std::string>{"--family", "RKB", "--image", path});
        sim->mapToCom(kPort);
        tap.sim = sim.get();
        ASSERT_TRUE(reader.ScanPort(kPort));
        // Drops what the port scan sent, so the tests can compare the log with the readout's own
        // commands.
        sim->clearLog();
    }
    void TearDown() override {
        reader.Disconnect();
        // The name is set in StartWithImage alone, so an image that comes with the simulator is
        // not deleted.
        if (!image.empty())
            std::remove(image.c_str());
    }

    ConsoleTap tap;
    FakeReaderClock clock;
    // Holds pointers to the tap and the clock, which are declared first so that they outlive it.
    CReader reader{&tap, nullptr, &clock};
    std::unique_ptr<SimProcess> sim;
    std::string image;
    MonitorResults results;
    RecordingView view;
};

TEST_F(ReadoutTest, WithoutReaderNothingIsSent) {
    MonitorReadout readout(reader, results, view);
    EXPECT_FALSE(readout.Run(false, 0));
    EXPECT_EQ(view.text, "No Reader connected");
    EXPECT_EQ(view.gauge, 0);
    EXPECT_EQ(view.gaugeRange, 8);
    EXPECT_EQ(view.resets, 0);
}

TEST_F(ReadoutTest, FailureAtEachBankShowsItsErrorAndSwitchesTheFieldOff) {
    const struct {
        const char* consoleLine;
        const char* text;
        int gauge;
    } cases[] = {
        {"Tag Read Adr 00\n", "Reading UID Bank - Error", 1},
        {"Tag Read Adr 10\n", "Reading MONREG Bank - Error", 2},
        {"Tag Read Adr FC\n", "Reading USER Bank - Error", 3},
        {"Tag Read Adr 1C\n", "Reading MONDAT Bank - Error", 4},
    };
    StartWithImageFile(SimProcess::imagePath("continuous.img"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The fault is tied to the console line of one bank, so the banks before it are still read
        // and the gauge tells which step was reached.
        tap.FaultOn(c.consoleLine, "fault notag 10");
        sim->clearLog();
        EXPECT_FALSE(MonitorReadout(reader, results, view).Run(true, 0));
        EXPECT_EQ(view.text, c.text);
        EXPECT_EQ(view.gauge, c.gauge);
        EXPECT_EQ(sim->receivedCommands().back(), "F00000");
        // One view serves all four cases, so -1 here also says that no earlier case got as far as
        // decoding.
        EXPECT_EQ(view.decodedMonSize, -1);
    }
}

// A tag whose monArea leaves no USER block and puts MONDAT up to the last block.
TEST_F(ReadoutTest, MonArea255ReadsNoUserBlockAndStopsMondatAtTheLastBlock) {
    // 250 records, interrupt area 0, monArea 255 (monSize 229), one-minute interval, uncalibrated.
    StartWithImage("1 00800000\n16 000000FA\n17 00000001\n20 000000FF\n21 00000001\n255 01C2C120\n");
    MonitorReadout readout(reader, results, view);
    ASSERT_TRUE(readout.Run(true, 0));
    EXPECT_EQ(view.gauge, 8);
    // In a read command the third hex pair is the first block and the fourth the block count less
    // one. 1C3F, 5C3F and 9C3F read 64 blocks apiece and DC23 the other 36: 3 x 64 + 36 = 228,
    // ending at 0xDC + 0x23 = 0xFF. Mon Size is 229, but from block 28 on the tag has just 228
    // blocks.
    EXPECT_EQ(sim->receivedCommands(),
              (std::vector<std::string>{"F00001", "4C12000Fn", "4C12100Bn", "4C121C3Fn", "4C125C3Fn",
                                        "4C129C3Fn", "4C12DC23n", "F00000"}));
    EXPECT_EQ(results.userCount, -1);
    EXPECT_EQ(results.mondatBlocksToRead, 228);
    EXPECT_EQ(view.decodedMonSize, 229) << "the decoded results are handed on before the field goes off";
    EXPECT_NE(view.text.find("                      Mon Size:\t   229\r\n"), std::string::npos);
    EXPECT_NE(view.text.find("                  Startup Date:\t01.01.1970 00:00\r\n"), std::string::npos)
        << "no USER block was read, so there is no start of logging";
    // 228 blocks of 4 records make 912 rows. The first is at 00:00, so the last comes 911 minutes
    // later, at 15:11, and its value is the top byte of block 255, 0x01.
    EXPECT_NE(view.text.find("\r\n912 01.01.1970 15:11\t\t 1.00\r\n\r\n"), std::string::npos)
        << "block 255 belongs to MONDAT here and ends the 228 records read; none is shown that was not read";
}

} // namespace
