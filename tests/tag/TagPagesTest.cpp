// The three tag pages driven as a user would, against readersim on a pseudo-terminal.

#include "CReader.h"
#include "GuiTestSupport.h"
#include "MainFrameProbe.h"
#include "Pictures.h"
#include "SimProcess.h"
#include "UtcZone.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <memory>

namespace {

using WindowDriver::RunFor;
using WindowDriver::RunUntil;

constexpr int kPort = 5;
constexpr int kStepTimeoutMs = 3000;
constexpr int kMeasurementTimeoutMs = 6000;

const std::string kRfOn = "F00001";
const std::string kRfOff = "F00000";
const std::string kInventory = "4C16n";
const std::string kReadUid = "4C12000Fn";
const std::string kReadMonreg = "4C12100Bn";

// Keeps the console lines and, when a chosen line appears, sends a control line to the simulator before
// the exchange that follows the line goes out: a fault lands exactly on that operation.
class ConsoleTap : public ConsoleSink {
public:
    void Append(const char* text) override {
        lines.emplace_back(text);
        if (sim != nullptr && !armed.empty() && text == armedLine && --untilArmed == 0) {
            sim->control(armed);
            armed.clear();
        }
    }
    // Arms the fault for the occurrence-th time the line appears from now on.
    void FaultOn(const std::string& line, const std::string& fault, int occurrence = 1) {
        armedLine = line;
        armed = fault;
        untilArmed = occurrence;
    }
    bool Saw(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::vector<std::string> lines;
    SimProcess* sim = nullptr;

private:
    std::string armedLine;
    std::string armed;
    int untilArmed = 0;
};

std::string Plain(const wxString& text) {
    std::string out = text.utf8_string();
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    return out;
}

class TagPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        PinTimeZoneToUtc();
        GuiTest::UnplugAllPorts();
        frame = new MainFrameProbe();
        frame->Show(true);
        RunFor(50);
    }
    void TearDown() override {
        if (frame) {
            frame->Destroy();
        }
        RunUntil([this] { return !frame; }, kStepTimeoutMs);
    }

    void Connect(std::vector<std::string> simArgs = {}) {
        simArgs.insert(simArgs.begin(), {"--family", "RKB"});
        sim = std::make_unique<SimProcess>(simArgs);
        sim->mapToCom(kPort);
        ASSERT_TRUE(frame->GetReader()->ScanPort(kPort));
        frame->ShowConnectionState(true);
        frame->GetReader()->console = &console;
        console.sim = sim.get();
        sim->clearLog();
    }
    void ConnectWithImage(const std::string& image) { Connect({"--image", SimProcess::imagePath(image)}); }

    std::vector<std::string> Sent() const { return sim->receivedCommands(); }
    size_t CountSent(const std::string& command) const {
        const auto sent = Sent();
        return static_cast<size_t>(std::count(sent.begin(), sent.end(), command));
    }
    bool IconIs(const char* name) const {
        const wxBitmap shown = frame->m_bitmapInventory->GetBitmap();
        return GuiTest::SamePicture(shown, PictureBundle(name, kToolPictureSize).GetBitmap(shown.GetSize()));
    }
    void Click(wxButton* button) { WindowDriver::Click(button); }

    bool InventoryDone() const {
        return frame->m_gaugeInventory->GetValue() == 2 && !frame->m_timerInventory->IsRunning();
    }
    bool ReadoutDone(int gauge) const { return frame->m_gaugeResults->GetValue() == gauge; }
    void SwitchRfOn() {
        Click(frame->m_buttonRf);
        ASSERT_TRUE(frame->m_buttonStartMeasurement->IsEnabled());
    }
    std::string Temperature() const { return Plain(frame->m_textCtrlTemperature->GetValue()); }
    std::string Status() const { return Plain(frame->m_textCtrlStatus->GetValue()); }
    std::string Results() const { return Plain(frame->m_textCtrlResults->GetValue()); }

    wxWeakRef<MainFrameProbe> frame;
    std::unique_ptr<SimProcess> sim;
    ConsoleTap console;
};

TEST_F(TagPagesTest, WithoutReaderEveryPageSaysSoAndSendsNothing) {
    Click(frame->m_buttonGetResults);
    EXPECT_EQ(Results(), "No Reader connected");
    EXPECT_EQ(frame->m_gaugeResults->GetValue(), 0);
    EXPECT_EQ(frame->m_gaugeResults->GetRange(), 8);
    Click(frame->m_buttonConfigureTag);
    EXPECT_EQ(Status(), "No Reader connected");
    frame->m_textCtrlStatus->Clear();
    Click(frame->m_buttonRf);
    EXPECT_EQ(Status(), "No Reader connected");
    EXPECT_FALSE(frame->m_rfOn);
    frame->m_textCtrlStatus->Clear();
    Click(frame->m_buttonStartMeasurement);
    EXPECT_TRUE(RunUntil([this] { return Status() == "No Reader connected"; }, kStepTimeoutMs));
    EXPECT_FALSE(frame->m_timerMeasureStop->IsRunning());
}

TEST_F(TagPagesTest, InventoryOnceShowsAfiDsfidAndUid) {
    Connect();
    Click(frame->m_buttonInventory);
    ASSERT_TRUE(RunUntil([this] { return InventoryDone(); }, kStepTimeoutMs));
    EXPECT_EQ(Plain(frame->m_textCtrlUid->GetValue()), "E0 3E 48 20 1A 2B 3C 4D ");
    EXPECT_EQ(Plain(frame->m_textCtrlAfi->GetValue()), "01");
    EXPECT_EQ(Plain(frame->m_textCtrlDsfid->GetValue()), "00");
    EXPECT_TRUE(IconIs("ICO_INVENTORY_FOUND"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{kRfOn, kInventory}));

    // Opening the page again starts empty with the search icon.
    frame->m_notebook->SetSelection(1);
    frame->m_notebook->SetSelection(0);
    RunFor(50);
    EXPECT_EQ(frame->m_textCtrlUid->GetValue(), "");
    EXPECT_TRUE(IconIs("ICO_INVENTORY_SEARCH"));
}

TEST_F(TagPagesTest, ContinuousInventoryRepeatsUntilTheBoxIsCleared) {
    Connect();
    frame->m_checkBoxContinuousInventory->SetValue(true);
    Click(frame->m_buttonInventory);
    ASSERT_TRUE(RunUntil([this] { return CountSent(kInventory) >= 3; }, kStepTimeoutMs));
    EXPECT_EQ(frame->m_timerInventory->GetInterval(), 100);
    EXPECT_TRUE(frame->GetReader()->continuousInventory);

    frame->m_checkBoxContinuousInventory->SetValue(false);
    ASSERT_TRUE(RunUntil([this] { return InventoryDone(); }, kStepTimeoutMs));
    const size_t runs = CountSent(kInventory);
    RunFor(300);
    EXPECT_EQ(CountSent(kInventory), runs);
    EXPECT_EQ(CountSent(kRfOn), 1u) << "only the button switches the field on";
}

TEST_F(TagPagesTest, ContinuousInventoryWithoutTagTriesTwicePerRun) {
    Connect({"--no-tag"});
    frame->m_checkBoxContinuousInventory->SetValue(true);
    Click(frame->m_buttonInventory);
    ASSERT_TRUE(RunUntil([this] { return frame->m_gaugeInventory->GetValue() == 2; }, kStepTimeoutMs));
    frame->m_checkBoxContinuousInventory->SetValue(false);
    EXPECT_EQ(CountSent(kInventory), 2u);
    EXPECT_EQ(Plain(frame->m_textCtrlUid->GetValue()), "Not Found");
    EXPECT_EQ(frame->m_textCtrlAfi->GetValue(), "");
    EXPECT_TRUE(IconIs("ICO_INVENTORY_FAIL"));
    RunUntil([this] { return InventoryDone(); }, kStepTimeoutMs);
}

TEST_F(TagPagesTest, ReaderDefaultResetsTheReader) {
    Connect();
    Click(frame->m_buttonReaderDefault);
    EXPECT_EQ(Plain(frame->m_textCtrlUid->GetValue()), "Reader set to default status");
    EXPECT_EQ(frame->m_gaugeInventory->GetValue(), 2);
    EXPECT_TRUE(console.Saw("Reset Reader\n"));
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().front(), "1001") << "the reset command, then the default configuration";

    // Without a working link the page still goes through its texts, but nothing is sent.
    frame->GetReader()->Disconnect();
    sim->clearLog();
    Click(frame->m_buttonReaderDefault);
    EXPECT_EQ(Plain(frame->m_textCtrlUid->GetValue()), "Reader set to default status");
    EXPECT_EQ(frame->m_gaugeInventory->GetValue(), 2);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TagPagesTest, ConfigureFreshTagWritesAreaTimerAndKeepsTheLimits) {
    ConnectWithImage("fresh-tag.img");
    frame->m_checkBoxContinuous->SetValue(true);
    frame->m_buttonStartMeasurement->Enable(true);
    Click(frame->m_buttonConfigureTag);
    EXPECT_EQ(Status(), "Tag Configured for batteryless measurement!");
    EXPECT_EQ(Sent(), (std::vector<std::string>{kRfOn, kReadUid, kReadMonreg, "5C1014nFA000000",
                                                "5C1015n00000000", "5C1012n00000000"}));
    EXPECT_FALSE(frame->m_buttonStartMeasurement->IsEnabled());
    EXPECT_FALSE(frame->m_checkBoxContinuous->GetValue());
}

TEST_F(TagPagesTest, ConfigureRunningTagStopsLoggingFirst) {
    const struct {
        uint32_t monStatus;
        const char* consoleLine;
        const char* written;
    } cases[] = {
        {0x0000C312, "Tag VBAT problem during measurements, hard stopped\n", "5C1010n12030000"},
        {0x0000E312, "Tag Memory Overflow, hard stopped\n", "5C1010n12230000"},
    };
    Connect();
    const std::string image = testing::TempDir() + "tag-running.img";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.consoleLine);
        {
            std::ofstream out(image);
            out << "1 00800000\n16 " << std::hex << std::uppercase << std::setw(8) << std::setfill('0')
                << c.monStatus << "\n18 12345678\n";
        }
        ASSERT_EQ(sim->control("load " + image).substr(0, 2), "OK");
        sim->clearLog();
        console.lines.clear();
        Click(frame->m_buttonConfigureTag);
        EXPECT_EQ(Status(), "Tag Configured for batteryless measurement!");
        EXPECT_TRUE(console.Saw(c.consoleLine));
        const auto sent = Sent();
        ASSERT_EQ(sent.size(), 7u);
        EXPECT_EQ(sent[3], c.written);
        EXPECT_EQ(sent[6], "5C1012n78563412") << "limits and low half of block 18 written back as read";
        EXPECT_EQ(frame->m_tempLimitHighSetting, 0x12);
        EXPECT_EQ(frame->m_tempLimitLowSetting, 0x34);
    }
    std::remove(image.c_str());
}

TEST_F(TagPagesTest, RfButtonTogglesTheFieldAndTheStartButton) {
    Connect();
    frame->m_checkBoxContinuousInventory->SetValue(true);
    SwitchRfOn();
    EXPECT_TRUE(frame->m_rfOn);
    EXPECT_EQ(frame->m_buttonRf->GetLabel(), "RF Off");
    EXPECT_EQ(Status(), "Antenna Power On...");
    EXPECT_FALSE(frame->m_checkBoxContinuousInventory->GetValue());

    frame->m_checkBoxContinuous->SetValue(true);
    frame->m_timerMeasureStart->StartOnce(60000);
    Click(frame->m_buttonRf);
    EXPECT_TRUE(frame->m_timerMeasureStart->IsRunning()) << "switching the field off leaves timers pending";
    frame->m_timerMeasureStart->Stop();
    EXPECT_FALSE(frame->m_rfOn);
    EXPECT_EQ(frame->m_buttonRf->GetLabel(), "RF On");
    EXPECT_EQ(Status(), "Antenna Power Off...");
    EXPECT_FALSE(frame->m_buttonStartMeasurement->IsEnabled());
    EXPECT_FALSE(frame->m_checkBoxContinuous->GetValue());
    EXPECT_EQ(Sent(), (std::vector<std::string>{kRfOn, kRfOff}));
}

TEST_F(TagPagesTest, MeasurementShowsTheTagTemperature) {
    Connect({"--temp", "23.5", "--min-load-ms", "1000"});
    SwitchRfOn();
    sim->clearLog();
    Click(frame->m_buttonStartMeasurement);
    ASSERT_TRUE(RunUntil([this] { return Status() == "Measuring..."; }, kStepTimeoutMs));
    EXPECT_EQ(frame->m_timerMeasureStop->GetInterval(), 3000);
    EXPECT_TRUE(frame->m_buttonStartMeasurement->IsEnabled());
    ASSERT_TRUE(RunUntil([this] { return !Temperature().empty(); }, kMeasurementTimeoutMs));
    EXPECT_EQ(Temperature(), "23.50 \u00B0C");
    EXPECT_EQ(Status(), "");
    EXPECT_TRUE(frame->m_buttonStartMeasurement->IsEnabled());
    const auto sent = Sent();
    const std::vector<std::string> start{kRfOn, kRfOn, kRfOff, "6C1E00A03E04", kRfOn, kRfOn};
    ASSERT_GE(sent.size(), start.size() + 4);
    EXPECT_TRUE(std::equal(start.begin(), start.end(), sent.begin()));
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 6, sent.begin() + 9),
              (std::vector<std::string>{kReadMonreg, "6C1E00A03E08", kReadUid}));
    EXPECT_EQ(sent.back(), "4C121C00n") << "one record behind interrupt area 0";
}

TEST_F(TagPagesTest, TooShortLoadTimeGivesBatError) {
    Connect({"--min-load-ms", "1000"});
    SwitchRfOn();
    frame->m_textCtrlLoadTime->SetValue("0");
    Click(frame->m_buttonStartMeasurement);
    ASSERT_TRUE(RunUntil([this] { return !Temperature().empty(); }, kStepTimeoutMs));
    EXPECT_EQ(Temperature(), "Bat Error");
    EXPECT_EQ(Status(), "Writing ICMfg CMD Stop...");
}

TEST_F(TagPagesTest, ContinuousMeasurementRearmsTheStartTimer) {
    Connect();
    SwitchRfOn();
    frame->m_checkBoxContinuous->SetValue(true);
    frame->m_textCtrlInterval->SetValue("2");
    frame->m_textCtrlLoadTime->SetValue("1");
    Click(frame->m_buttonStartMeasurement);
    ASSERT_TRUE(RunUntil([this] { return Status() == "Measuring..."; }, kStepTimeoutMs));
    EXPECT_TRUE(frame->m_timerMeasureStart->IsRunning());
    EXPECT_EQ(frame->m_timerMeasureStart->GetInterval(), 2000);
    EXPECT_EQ(frame->m_timerMeasureStop->GetInterval(), 1000);
    EXPECT_FALSE(frame->m_buttonStartMeasurement->IsEnabled());
    frame->m_checkBoxContinuous->SetValue(false);
    frame->m_timerMeasureStart->Stop();
    frame->m_timerMeasureStop->Stop();
}

struct ReportCase {
    const char* image;
    std::vector<std::string> lines;
};

TEST_F(TagPagesTest, MonitorResultsReportOfScenarioTags) {
    const ReportCase cases[] = {
        {"continuous.img",
         {"           Monitor Mode:\tTemperatur (Continuous)\n",
          "                  Startup Date:\t02.03.2026 08:00\n",
          "Nbr             Date\t   Temp [\u00B0C]\n001 02.03.2026 08:05\t\t22.00\n002 02.03.2026 "
          "08:15\t\t22.50\n",
          "024 02.03.2026 11:55\t\t25.50\n\n"}},
        {"outband.img",
         {"Temperatur (Outband)\n", "001 02.03.2026 08:20\t\t31.00\n002 02.03.2026 08:30\t\t32.50\n",
          "005 02.03.2026 14:40\t\t 6.00\n", "008 04.03.2026 01:40\t\t33.50\n\n"}},
        {"interrupt.img",
         {"Nbr             Date\t  Temp [\u00B0C]\n001 02.03.2026 08:03\t\t21.00\n",
          "\nNbr             Date\t  X-Sens [pF]\n017 02.03.2026 08:40\t\t1.536\n018 02.03.2026 "
          "09:55\t\t1.792\n"}},
        {"xy-sensors.img",
         {"Temperatur (Continuous), X-Sensor (Differential), Y-Sensor (Single Ended)\n",
          "001 02.03.2026 08:00\t\t20.00\t\t0.256\t\t1.152\n",
          "008 02.03.2026 09:45\t\t23.50\t\t0.480\t\t0.928\n"}},
    };
    Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        ASSERT_EQ(sim->control(std::string("load ") + SimProcess::imagePath(c.image)).substr(0, 2), "OK");
        sim->clearLog();
        Click(frame->m_buttonGetResults);
        EXPECT_EQ(frame->m_gaugeResults->GetValue(), 8);
        const std::string report = Results();
        EXPECT_EQ(report.rfind("       KTR4820 Batteryless Temperature Measurement 1.0\n\n", 0), 0u);
        for (const std::string& line : c.lines) {
            EXPECT_NE(report.find(line), std::string::npos) << line << "\nin\n" << report;
        }
        const auto sent = Sent();
        ASSERT_GE(sent.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4),
                  (std::vector<std::string>{kRfOn, kReadUid, kReadMonreg, "4C12FC03n"}));
        EXPECT_EQ(sent.back(), kRfOff);
    }
    const std::string xy = Results();
    EXPECT_EQ(xy.substr(xy.size() - 2), "8\n") << "table F ends the report with its last row";
}

TEST_F(TagPagesTest, ReadoutFailureAtEachBank) {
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
    ConnectWithImage("continuous.img");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        console.FaultOn(c.consoleLine, "fault notag 10");
        sim->clearLog();
        Click(frame->m_buttonGetResults);
        EXPECT_EQ(Results(), c.text);
        EXPECT_EQ(frame->m_gaugeResults->GetValue(), c.gauge);
        EXPECT_EQ(Sent().back(), kRfOff);
    }
}

TEST_F(TagPagesTest, ConfigurationFailures) {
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
        console.FaultOn(c.consoleLine, "fault notag 10");
        sim->clearLog();
        Click(frame->m_buttonConfigureTag);
        EXPECT_EQ(Status(), c.text);
        EXPECT_EQ(Sent().size(), c.commandsSent);
    }

    // Logging still running: a failed write of block 16 ends the sequence before any other write.
    ASSERT_EQ(sim->control("load " + SimProcess::imagePath("logging-running.img")).substr(0, 2), "OK");
    console.FaultOn("Tag Write Adr 10\n", "fault notag 10");
    sim->clearLog();
    Click(frame->m_buttonConfigureTag);
    EXPECT_EQ(Status(), "Writing MONREG Bank - Error");
    EXPECT_EQ(Sent().size(), 3u + 10u);
}

TEST_F(TagPagesTest, MeasurementFailures) {
    const struct {
        const char* consoleLine;
        int occurrence; // the start and the stop command share their console line
        const char* status;
    } cases[] = {
        {"Tag ICMfg Adr A0\n", 1, "Start ICMfg CMD - Error"},
        {"Tag ICMfg Adr A0\n", 2, "Stop ICMfg CMD - Error"},
        {"Tag Read Adr 00\n", 1, "Reading UID Bank - Error"},
    };
    Connect({"--min-load-ms", "0"});
    SwitchRfOn();
    frame->m_textCtrlLoadTime->SetValue("0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        console.FaultOn(c.consoleLine, "fault notag 10", c.occurrence);
        Click(frame->m_buttonStartMeasurement);
        ASSERT_TRUE(RunUntil([this, &c] { return Status() == c.status; }, kStepTimeoutMs)) << Status();
        RunUntil([this] { return !frame->m_timerMeasureStop->IsRunning(); }, kStepTimeoutMs);
        EXPECT_TRUE(frame->m_buttonStartMeasurement->IsEnabled());
        EXPECT_EQ(Temperature(), "");
    }

    // A failed MONREG read is reported, but the readout goes on with the image it has.
    console.FaultOn("Tag Read Adr 10\n", "fault notag 10");
    Click(frame->m_buttonStartMeasurement);
    ASSERT_TRUE(RunUntil([this] { return !Temperature().empty(); }, kStepTimeoutMs));
    EXPECT_TRUE(console.Saw("Tag Read Adr 00\n"));
    EXPECT_NE(Temperature(), "Bat Error");

    console.FaultOn("Tag Read Adr 1C\n", "fault notag 10");
    Click(frame->m_buttonStartMeasurement);
    ASSERT_TRUE(RunUntil([this] { return Results() == "Reading MONDAT Bank - Error"; }, kStepTimeoutMs));
    EXPECT_TRUE(RunUntil([this] { return frame->m_buttonStartMeasurement->IsEnabled(); }, kStepTimeoutMs));
}

} // namespace
