// The Results page's files: a tag image opened without a reader shows its report, samples, summary and
// banks as a readout would, and the report, samples and image are written from it; bad files are named.

#include "CBankView.h"
#include "CTimePlot.h"
#include "DataTestSupport.h"
#include "FrameDriver.h"
#include "GuiTestSupport.h"
#include "MeasurementPage.h"
#include "MonitorReport.h"
#include "ReportFile.h"
#include "ResultsPage.h"
#include "ShownText.h"
#include "SimProcess.h"
#include "TagImage.h"
#include "TextConv.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/listctrl.h>
#include <wx/regex.h>
#include <wx/weakref.h>

#include <map>

namespace {

constexpr int kCloseTimeoutMs = 2000;

// Each test works on a real main window with no port plugged in. The file questions are answered
// from the lists in FrameDriver::Prompts, so no dialog waits for a user.
class ResultsFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        GuiTest::UnplugAllPorts();
        frame = FrameDriver::NewMainFrame();
        frame->Show(true);
        // The page is looked up by its window and not by a fixed number, so reordering the
        // notebook's tabs does not break these tests.
        frame->Notebook()->SetSelection(frame->Notebook()->GetPageIndex(&frame->Results()));
        WindowDriver::RunFor(50);
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        WindowDriver::RunUntil([this] { return !frame; }, kCloseTimeoutMs);
    }
    // The path must be queued before the click, because the click is what asks for a file name.
    void Open(const std::string& path) {
        FrameDriver::Prompts(*frame).openPaths.push_back(wxString::FromUTF8(path));
        WindowDriver::Click(frame->Results().OpenImageButton());
    }
    // filter is the index of the file type chosen in the save question. For the report 0 gives
    // UTF-8 and 1 Windows-1252; for the samples 0 gives one row a sample and 1 the summary table.
    void Save(wxButton* button, const std::string& path, int filter = 0) {
        FrameDriver::Prompts(*frame).savePaths.push_back({wxString::FromUTF8(path), filter});
        WindowDriver::Click(button);
    }
    // Converted to Windows-1252 bytes, the form in which WriteMonitorReport returns its text, so
    // the two can be compared directly.
    std::string Report() const { return ToAnsi(frame->Results().ReportField()->GetValue()); }

    ScratchFolder scratch;
    wxWeakRef<CMainFrame> frame;
};

// Takes one image through the whole page: what is shown is compared with results loaded from the
// same file apart from the window, then each kind of file is written and read back.
TEST_F(ResultsFilesTest, AnOpenedImageShowsItsReportPlotSummaryAndBanksAndWritesItsFiles) {
    const std::string imagePath = SimProcess::imagePath("full-monitor.img");
    for (wxButton* button : {frame->Results().SaveReportButton(), frame->Results().ExportSamplesButton(),
                             frame->Results().SaveImageButton()})
        EXPECT_FALSE(button->IsEnabled()) << "nothing read yet";
    Open(imagePath);

    // The report a readout of this tag gives, apart from its date line.
    TagImage image;
    ASSERT_TRUE(image.Load(imagePath));
    MonitorResults results;
    // The expected values come from the same image by way of TagImage, so the test holds for
    // whatever that image contains, apart from the counts written out below.
    image.LoadInto(results);
    const std::string shown = Report();
    const std::string expected = WriteMonitorReport(results, 0);
    const size_t afterDate = expected.find("UID:");
    ASSERT_NE(afterDate, std::string::npos);
    // Both texts are cut at the UID line, because the date line before it depends on when the
    // report was made.
    EXPECT_EQ(shown.substr(shown.find("UID:")), expected.substr(afterDate));
    EXPECT_NE(shown.find("Nbr             Date"), std::string::npos);

    const std::vector<CTimePlot::Series>& plotted = frame->Results().SamplesPlotView()->GetSeries();
    ASSERT_EQ(plotted.size(), 1u);
    EXPECT_EQ(plotted[0].points.size(), 896u);
    EXPECT_EQ(frame->Results().SamplesPlotView()->GetLevels().size(), 2u);
    // The readout told the tag's limits: the history plot draws them too.
    ASSERT_EQ(frame->Measurement().History().Plot()->GetLevels().size(), 2u);
    // The high limit is the first level and the low limit the second; the checks rely on that
    // order.
    EXPECT_DOUBLE_EQ(frame->Measurement().History().Plot()->GetLevels()[0].value, results.tempLimitHigh);
    EXPECT_DOUBLE_EQ(frame->Measurement().History().Plot()->GetLevels()[1].value, results.tempLimitLow);
    EXPECT_EQ(frame->Results().Summary()->GetItemText(0, 0), "Samples");
    EXPECT_EQ(frame->Results().Summary()->GetItemText(0, 1), "896");
    // One row for each of the tag's 256 blocks, with the row number being the block number.
    ASSERT_EQ(frame->Results().Banks()->GetItemCount(), 256);
    EXPECT_EQ(frame->Results().Banks()->OnGetItemText(2, 0), "UID");
    // The address column counts bytes: block 2 of 4 bytes each starts at 2 * 4 = 8.
    EXPECT_EQ(frame->Results().Banks()->OnGetItemText(2, 2), "0x008");
    EXPECT_EQ(frame->Results().Banks()->OnGetItemText(2, 3), wxString::Format("%08X", image.Block(2)));
    EXPECT_EQ(frame->Results().Banks()->OnGetItemText(16, 0), "MONREG");

    // The report as shown, in either encoding; the image as read; the samples one a row.
    Save(frame->Results().SaveReportButton(), scratch / "report-1252.txt", 1);
    // One line-end convention a file: CR LF for Windows-1252, LF for UTF-8.
    EXPECT_TRUE(ReadFile(scratch / "report-1252.txt") == ReportFile::WithLineEnds(shown, "\r\n"));
    Save(frame->Results().SaveReportButton(), scratch / "report-utf8.txt", 0);
    // The line ends are set on the Windows-1252 text first and the result is then converted.
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both files in full.
    EXPECT_TRUE(ReadFile(scratch / "report-utf8.txt") ==
                Utf8FromWindows1252(ReportFile::WithLineEnds(shown, "\n")));
    Save(frame->Results().SaveImageButton(), scratch / "tag.img");
    TagImage saved;
    ASSERT_TRUE(saved.Load(scratch / "tag.img"));
    // Saving and loading again must lose nothing, so the file is compared with the image built
    // from the results and not with the bytes of the source file.
    EXPECT_TRUE(saved == TagImage::FromResults(results));
    Save(frame->Results().ExportSamplesButton(), scratch / "samples.csv");
    const std::string csv = ReadFile(scratch / "samples.csv");
    // 896 samples and one heading line make 897 line ends.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 897);
    Save(frame->Results().ExportSamplesButton(), scratch / "summary.csv", 1);
    // rfind with position 0 can match only at the very start, so this tests a prefix. The third
    // field of the Samples row is empty, as a count has no minutes.
    EXPECT_EQ(ReadFile(scratch / "summary.csv").rfind("quantity,value,minutes\r\nSamples,896,\r\n", 0), 0u);

    // An existing file is replaced only when the user says so.
    Save(frame->Results().SaveReportButton(), scratch / "summary.csv", 0);
    // The earlier saves all went to new names, so this is the only question asked. The file still
    // starts with the summary's heading afterwards, which shows that the answer was no.
    EXPECT_EQ(FrameDriver::Prompts(*frame).replaceAsked.size(), 1u);
    EXPECT_EQ(ReadFile(scratch / "summary.csv").rfind("quantity,value", 0), 0u);
    EXPECT_TRUE(FrameDriver::Prompts(*frame).errors.empty());
}

// Two names are queued for a single click: the first exists and is refused, which must lead back
// to the question for a name and on to the second.
TEST_F(ResultsFilesTest, SaveOffersTheTagsUidAndDateAndNoToReplaceAsksForAnotherName) {
    Open(SimProcess::imagePath("full-monitor.img"));
    const std::string taken = scratch / "taken.txt";
    const std::string other = scratch / "other.txt";
    WriteFile(taken, "mine");
    FrameDriver::Prompts(*frame).replace = false;
    FrameDriver::Prompts(*frame).savePaths.push_back({wxString::FromUTF8(taken), 0});
    FrameDriver::Prompts(*frame).savePaths.push_back({wxString::FromUTF8(other), 0});
    WindowDriver::Click(frame->Results().SaveReportButton());
    EXPECT_EQ(FrameDriver::Prompts(*frame).replaceAsked, std::vector<wxString>{wxString::FromUTF8(taken)});
    // The refused file keeps its content to the byte.
    EXPECT_EQ(ReadFile(taken), "mine");
    EXPECT_NE(ReadFile(other).find("UID:"), std::string::npos) << "the second name was not written";
    EXPECT_TRUE(FrameDriver::DataMessage(*frame).Contains("other.txt")) << FrameDriver::DataMessage(*frame);
    // Both questions offered the tag's UID and today's date.
    ASSERT_EQ(FrameDriver::Prompts(*frame).suggested.size(), 2u);
    // The date is matched by its form only, so the test does not depend on the day it runs or on
    // midnight passing meanwhile.
    EXPECT_TRUE(wxRegEx("^E03E48201A2B3C4D-[0-9]{4}-[0-9]{2}-[0-9]{2}-report\\.txt$")
                    .Matches(FrameDriver::Prompts(*frame).suggested[0]))
        << FrameDriver::Prompts(*frame).suggested[0];
}

// Each text of the list fits its column and the columns the list, so none is cut short.
void ExpectEveryLineWhole(wxListCtrl* list) {
    // Room asked for beside the text itself, since a column exactly as wide as its text would
    // still cut it short.
    constexpr int kCellPadding = 6;
    // Both columns together must also fit the visible width, otherwise the second would be
    // reachable only by scrolling.
    EXPECT_LE(list->GetColumnWidth(0) + list->GetColumnWidth(1), list->GetClientSize().x);
    for (long row = 0; row < list->GetItemCount(); ++row) {
        for (int column : {0, 1}) {
            const wxString text = list->GetItemText(row, column);
            EXPECT_FALSE(text.empty());
            EXPECT_LE(list->GetTextExtent(text).x + kCellPadding, list->GetColumnWidth(column)) << text;
        }
    }
}

// A tag configured but never given a start date, an interval or limits: four samples of 20, 30, 40 and
// 10 degrees that the tag dates at 1970-01-01 00:00, with both limits at the raw value 0 (-40 degrees).
TEST_F(ResultsFilesTest, SampleTimesAndLimitsTheTagNeverSetArePlottedAndSummarisedAsNotSet) {
    const std::string imagePath = scratch / "configured-fresh-tag.img";
    // Each line is a decimal block number and eight hex digits. Block 28 holds the four samples,
    // lowest byte first, in half degrees from -40: 78 is 120, and 120 / 2 - 40 = 20; 8C gives 30,
    // A0 gives 40 and 64 gives 10. Block 18, which holds the limits, is left out and so reads as
    // raw 0, which would be -40.
    WriteFile(imagePath, "0 00010003\n1 00800000\n2 E03E4820\n3 1A2B3C4D\n14 00003228\n16 00008001\n"
                         "17 00000001\n20 000000FA\n28 64A08C78\n");
    Open(imagePath);
    // The report as the tag holds it (in local time, whichever side of 1970 that falls on).
    ASSERT_TRUE(Report().find("001 01.01.1970") != std::string::npos ||
                Report().find("001 31.12.1969") != std::string::npos)
        << Report();

    // Without a start date there is no true time for a sample, so the axis counts samples and says
    // why.
    EXPECT_EQ(frame->Results().SamplesPlotView()->GetNumberAxisTitle(),
              "Sample number: the tag's sample times are not set (start date 0)");
    const std::vector<CTimePlot::Series>& plotted = frame->Results().SamplesPlotView()->GetSeries();
    ASSERT_EQ(plotted.size(), 1u);
    std::vector<double> numbers;
    for (const PlotPoint& point : plotted[0].points)
        numbers.push_back(point.x);
    // Numbered from 1, like the report's 001, while the exported rows further down start at 0.
    EXPECT_EQ(numbers, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_TRUE(frame->Results().SamplesPlotView()->GetLevels().empty()) << "no limit lines at -40 degrees";

    wxListCtrl* summary = frame->Results().Summary();
    // Gathered by label so the checks do not depend on row order. A label that is missing yields
    // an empty string, which fails its comparison below.
    std::map<wxString, wxString> values;
    for (long row = 0; row < summary->GetItemCount(); ++row) {
        values[summary->GetItemText(row, 0)] = summary->GetItemText(row, 1);
        EXPECT_FALSE(summary->GetItemText(row, 1).Contains("1970")) << summary->GetItemText(row, 0);
    }
    // The literal is split before the C, because C is a hex digit and would otherwise be read as
    // part of the escape for the degree sign.
    const wxString degrees = wxString::FromUTF8(" [\xC2\xB0") + "C]";
    EXPECT_EQ(values["First sample"], "not set (start date 0)");
    EXPECT_EQ(values["Last sample"], "not set (start date 0)");
    // The samples themselves are valid, so figures that need neither a time nor a limit are still
    // given.
    EXPECT_EQ(values["Maximum" + degrees], "40.00");
    EXPECT_EQ(values["High limit" + degrees], "not set");
    EXPECT_EQ(values["Low limit" + degrees], "not set");
    EXPECT_EQ(values["Time above high limit"], "limits not set");
    EXPECT_EQ(values["First excursion"], "limits not set");
    ExpectEveryLineWhole(summary);

    Save(frame->Results().ExportSamplesButton(), scratch / "samples.csv");
    // The line ends on both sides make this match a whole row: the first sample with its 20.00
    // degrees and the raw value 120 it comes from, and an empty field where nothing is known.
    EXPECT_NE(ReadFile(scratch / "samples.csv").find("\r\n0,0,regular,,20.00,120,,,,,\r\n"),
              std::string::npos);
    EXPECT_TRUE(FrameDriver::DataMessage(*frame).Contains("sample times are not set (start date 0)"))
        << FrameDriver::DataMessage(*frame);

    // The same tag with start date, interval and limits set: drawn over time, with its limits, and its
    // first excursion (40 degrees above 35) shown whole, unit and all.
    WriteFile(imagePath, ReadFile(imagePath) + "18 966E0000\n21 0005000A\n255 01C2C120\n");
    Open(imagePath);
    // The three added blocks turn the same samples into dated ones. Block 255 holds 01C2C120,
    // which is 29540640 minutes after 1970, or 2026-03-02 08:00 UTC, and block 21 ends in 0A for
    // an interval of 10 minutes.
    EXPECT_EQ(frame->Results().SamplesPlotView()->GetNumberAxisTitle(), "");
    // Block 18 now starts with 96 and 6E: 150 / 2 - 40 = 35 for the high limit and 110 / 2 - 40 =
    // 15 for the low one.
    EXPECT_EQ(frame->Results().SamplesPlotView()->GetLevels().size(), 2u);
    // The unit joins the label only now that the row holds a temperature; with the limits unset it
    // was plain "First excursion".
    ASSERT_EQ(summary->GetItemText(summary->GetItemCount() - 1, 0), "First excursion" + degrees);
    // 20 and 30 lie within 15 to 35, so the third sample, 40, is the first outside. The 10 that
    // follows is below the low limit but comes later.
    EXPECT_EQ(summary->GetItemText(summary->GetItemCount() - 1, 1), "40.00 above high limit");
    ExpectEveryLineWhole(summary);
}

// A good image is opened first so that there is something to lose; each bad one must then leave
// the report and the buttons as they were.
TEST_F(ResultsFilesTest, ABadImageIsNamedAndThePageKeepsWhatItShowed) {
    Open(SimProcess::imagePath("continuous.img"));
    const std::string before = Report();
    const std::string bad = scratch / "bad.img";
    // An empty file, a value of four hex digits instead of eight, bytes that are no text at all,
    // and block 256, one past the last block number 255.
    const std::string cases[] = {"", "0 0000\n", std::string(300, '\x01'), "256 00000000\n"};
    for (const std::string& content : cases) {
        // Names the failing case by its first 16 characters, enough to tell the four apart.
        SCOPED_TRACE(content.substr(0, 16));
        WriteFile(bad, content);
        // Cleared on each pass, so that exactly one error below means one for this file.
        FrameDriver::Prompts(*frame).errors.clear();
        Open(bad);
        ASSERT_EQ(FrameDriver::Prompts(*frame).errors.size(), 1u);
        EXPECT_TRUE(FrameDriver::Prompts(*frame).errors[0].Contains(wxString::FromUTF8(bad)))
            << FrameDriver::Prompts(*frame).errors[0];
        EXPECT_TRUE(FrameDriver::DataMessage(*frame).Contains(wxString::FromUTF8(bad)))
            << FrameDriver::DataMessage(*frame);
        EXPECT_EQ(Report(), before);
        EXPECT_TRUE(frame->Results().SaveReportButton()->IsEnabled());
    }
}

} // namespace
