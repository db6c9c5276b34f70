// Tag memory images: the simulator replays what the writer wrote, a readout of it gives back the same
// image, and loading the image gives the report that readout wrote.

#include "TagImage.h"
#include "CReader.h"
#include "DataTestSupport.h"
#include "MonitorReadout.h"
#include "MonitorReport.h"
#include "SimProcess.h"
#include "UtcZone.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

constexpr int kPort = 7;
// Passed both to the readout and to the report written from the loaded image, so a report line
// that depends on the current time cannot make the two texts differ.
constexpr std::time_t kNow = 1772445000;

// Collects the report text the readout writes: ReplaceText starts over, AppendText adds to the
// end, and gauge calls are dropped. After the run, text holds what the loaded image's report is
// compared with.
class TextView : public ResultsReadoutView {
public:
    void SetGaugeRange(int) override {}
    void SetGauge(int) override {}
    void ReplaceText(const char* value) override { text = value; }
    void ClearText() override { text.clear(); }
    void AppendText(const std::string& value) override { text += value; }
    void ResetMonitorData() override {}
    std::string text;
};

// The parameter is the file name of a shipped image. The time zone is pinned before each test, so
// formatted times do not depend on the machine's zone.
class TagImageTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { PinTimeZoneToUtc(); }
    ScratchFolder folder;
};

TEST_P(TagImageTest, ReadoutOfTheReplayedImageGivesTheSameImageAndLoadingItTheSameReport) {
    TagImage shipped;
    ASSERT_TRUE(shipped.Load(SimProcess::imagePath(GetParam())));
    // The shipped image is saved again first, so the comparison further down is between two
    // outputs of Save. Comments or spacing in the shipped file therefore cannot cause a
    // difference.
    const std::string written = folder / "written.img";
    ASSERT_TRUE(shipped.Save(written, false));

    SimProcess sim({"--family", "RKB", "--image", written});
    sim.mapToCom(kPort);
    CReader reader(nullptr);
    ASSERT_TRUE(reader.ScanPort(kPort));
    MonitorResults readOut;
    TextView view;
    MonitorReadout readout(reader, readOut, view);
    ASSERT_TRUE(readout.Run(true, kNow));
    reader.Disconnect();

    const std::string readBack = folder / "read-back.img";
    ASSERT_TRUE(TagImage::FromResults(readOut).Save(readBack, false));
    // Compared as whole file contents, so a block that the readout missed or altered shows up
    // here.
    EXPECT_EQ(ReadFile(readBack), ReadFile(written));

    // A new image and new results are filled from the file alone, so nothing left over from the
    // readout can make the reports agree.
    TagImage opened;
    ASSERT_TRUE(opened.Load(readBack));
    MonitorResults loaded;
    opened.LoadInto(loaded);
    EXPECT_EQ(WriteMonitorReport(loaded, kNow), view.text);
}

INSTANTIATE_TEST_SUITE_P(ShippedScenarios, TagImageTest,
                         ::testing::Values("continuous.img", "outband.img", "xy-sensors.img", "interrupt.img",
                                           "full-monitor.img", "logging-running.img", "fresh-tag.img"),
                         [](const auto& info) {
                             // googletest accepts only letters, digits and underscores in a
                             // parameter name, so the extension is cut and the hyphens go:
                             // xy-sensors.img becomes xysensors. Two images whose names differ
                             // only in hyphens would collide.
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST(TagImageFileTest, BadFilesAreNamedWithWhatIsWrongAndLeaveTheImageAlone) {
    ScratchFolder folder;
    // A blank image's text is the base for the truncated case. Cutting six characters after the
    // start of the match for block 17 leaves the newline and "17 00", so the last line has two hex
    // digits instead of eight.
    std::string valid = TagImage().Text();
    std::string random(1024, '\0');
    for (size_t i = 0; i < random.size(); ++i) {
        // The bytes are the same on each run. Index 0 gives the product 0 and so the byte 0x00,
        // which is why the expected message names offset 0.
        random[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    mkdir((folder / "a-folder.img").c_str(), 0755);
    // Opening a FIFO for reading normally blocks until a writer appears, so Load has to notice the
    // file type first or this test would hang.
    mkfifo((folder / "a-fifo.img").c_str(), 0644);
    const struct {
        const char* name;
        std::string bytes; // not written for the missing file, the folder and the FIFO
        DataError error;
        std::string why;
    } cases[] = {
        {"empty.img", "", DataError::BadInput, "the file is empty"},
        {"huge.img", std::string(70000, '#'), DataError::BadInput,
         "the file is too large for a tag image (70000 bytes, at most 65536)"},
        {"truncated.img", valid.substr(0, valid.find("\n17 ") + 6), DataError::BadInput,
         "line 19: expected <block 0-255> <8 hex digits>, found \"17 00\""},
        {"random.img", random, DataError::BadInput, "it is not a text file (binary byte 0x00 at offset 0)"},
        {"block256.img", "255 00000000\n256 00000001\n", DataError::BadInput,
         "line 2: expected <block 0-255> <8 hex digits>, found \"256 00000001\""},
        {"twice.img", "# x\n16 00008006\n\n16 00008007\n", DataError::BadInput,
         "line 4: block 16 is given again (first on line 2)"},
        {"extra.img", "16 00008006 00000001\n", DataError::BadInput,
         "line 1: expected <block 0-255> <8 hex digits>, found \"16 00008006 00000001\""},
        {"missing.img", "", DataError::Io, "No such file or directory"},
        {"a-folder.img", "", DataError::BadInput, "it is not a regular file"},
        {"a-fifo.img", "", DataError::BadInput, "it is not a regular file"},
    };
    for (const auto& c : cases) {
        const std::string path = folder / c.name;
        // The leading letter a marks the folder and the FIFO created above, and missing.img must
        // stay absent. A new case whose name starts with a would not get its bytes written.
        if (c.name[0] != 'a' && std::string(c.name) != "missing.img") {
            WriteFile(path, c.bytes);
        }
        TagImage image;
        // Block 2 gets a known value before the load, so a failed Load that clears or overwrites
        // it is caught below.
        image.SetBlock(2, 0xE03E4820);
        const DataStatus status = image.Load(path);
        EXPECT_EQ(status.Error(), c.error) << c.name;
        EXPECT_EQ(status.Message(), "Cannot open the tag image " + path + ": " + c.why);
        EXPECT_EQ(image.Block(2), 0xE03E4820u) << c.name << " changed the image";
    }
}

// The text mixes a comment line, a trailing comment, leading spaces and a tab, lower-case digits,
// blocks out of order and a last line without a line end.
TEST(TagImageFileTest, ReadsTheSparseHandWrittenFormWithCommentsAndCrLf) {
    TagImage image;
    ASSERT_TRUE(
        image.Parse("# a tag\r\n  2 e03e4820   # UID, lower case\r\n\t255 01C2C120\r\n0 00010003", "x"));
    EXPECT_EQ(image.Block(0), 0x00010003u);
    EXPECT_EQ(image.Block(2), 0xE03E4820u);
    EXPECT_EQ(image.Block(255), 0x01C2C120u);
    // No line names block 1, so it reads as zero.
    EXPECT_EQ(image.Block(1), 0u);
}

} // namespace
