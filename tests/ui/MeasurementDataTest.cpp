// The measurement page's data: measurements stored in a real SQLite file, shown in the history plot and
// exported by the File menu, with readersim as reader and tag.

#include "CTimePlot.h"
#include "ConsoleTap.h"
#include "DataTestSupport.h"
#include "FrameDriver.h"
#include "GuiTestSupport.h"
#include "HeldStoreFile.h"
#include "MeasurementPage.h"
#include "MeasurementStore.h"
#include "SimProcess.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/regex.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace {

// The simulator is mapped to this COM number, and the expected "COM6" in exported rows and stored
// sessions is written out by hand, so the two must change together.
constexpr int kPort = 6;
constexpr int kStepTimeoutMs = 5000;
constexpr int kMeasurementTimeoutMs = 8000;
constexpr int kExportTimeoutMs = 60000;

// TearDown closes the window while the simulator, the console tap and the scratch folder still
// exist, since members are destroyed only after it. Each test gets its own store file, named
// through the environment before any window opens.
class MeasurementDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        GuiTest::UnplugAllPorts();
        ::setenv("TEMPMON_MEASUREMENTS_DB", StorePath().c_str(), 1);
    }
    // Runs even when an ASSERT has ended the test early, so no window is left open for the next
    // test.
    void TearDown() override { CloseFrame(); }

    std::string StorePath() const { return scratch / "history.sqlite3"; }
    // An ASSERT that fails in this or another helper returns from that helper only; the test that
    // called it carries on.
    void OpenFrame() {
        frame = FrameDriver::NewMainFrame();
        frame->Show(true);
        WindowDriver::RunFor(50);
        WaitForHistory();
    }
    // The history's reads and exports run in the background.
    void WaitForHistory() {
        // One wait serves both the short reads after opening and the long exports, so it takes the
        // longest limit.
        ASSERT_TRUE(WindowDriver::RunUntil([this] { return !frame->Measurement().History().Busy(); },
                                           kExportTimeoutMs));
    }
    void CloseFrame() {
        // The weak reference turns null once the window is really gone. Destroying a top-level
        // window is deferred, so events must run before that happens. With no window open there is
        // nothing to destroy and the wait is already met, so a test may close the window itself
        // before TearDown does.
        if (frame)
            frame->Destroy();
        WindowDriver::RunUntil([this] { return !frame; }, kStepTimeoutMs);
    }
    void Connect() {
        // On a second Connect() the new simulator is built before the assignment ends the old one;
        // only then is the port mapped to the new one.
        sim = std::make_unique<SimProcess>(std::vector<std::string>{"--family", "RKB", "--temp", "23.5"});
        sim->mapToCom(kPort);
        ASSERT_TRUE(FrameDriver::ConnectOn(*frame, kPort));
        // The tap holds a plain pointer, so it has to be pointed at the new simulator on every
        // connect, before it is put on the console.
        console.sim = sim.get();
        FrameDriver::TapConsole(*frame, &console);
        WindowDriver::Click(frame->Measurement().RfButton());
        ASSERT_TRUE(FrameDriver::WaitForReader(*frame, kStepTimeoutMs));
        // The field is in seconds: "1" here is the 1000 in the load_time_ms column of the expected
        // rows.
        frame->Measurement().LoadTimeField()->SetValue("1");
    }
    void Measure() {
        ASSERT_TRUE(frame->Measurement().StartButton()->IsEnabled());
        WindowDriver::Click(frame->Measurement().StartButton());
        // Seeing the reader busy first matters: without it the next wait could be met by the idle
        // reader before the measurement has begun.
        ASSERT_TRUE(WindowDriver::RunUntil([this] { return frame->IsReaderBusy(); }, kStepTimeoutMs));
        ASSERT_TRUE(FrameDriver::WaitForReader(*frame, kMeasurementTimeoutMs));
    }
    // An earlier session of count records, made in one statement so a long history costs the test little.
    void MakeHistory(int count) {
        {
            // The store creates the tables and the first record, which the SQL below copies as id
            // 1. The block ends the store's life before the same file is opened directly.
            MeasurementStore store;
            ASSERT_TRUE(store.Open(StorePath()));
            MeasurementRecord record;
            record.unixTime = 1700000000;
            record.tagUid = "E03E48201A2B3C4D";
            record.celsius = 21.25;
            record.rawSample = 125;
            record.loadTimeMs = 3000;
            record.reader = "TORVEXA RKB";
            ASSERT_TRUE(store.Append(record));
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
        // The counter runs from 1 to count - 1 and each step copies record 1, so with the first
        // record the total is count: 400000 means 399999 copies. Times go up by 2 seconds a step
        // and temperatures cycle from 20 to 29.75. The counter's first row comes without a test,
        // so count must be at least 2.
        const std::string sql =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(count - 1) +
            ") INSERT INTO measurements(session_id, unix_time, time, tag_uid, celsius, failure, raw_sample, "
            "load_time_ms, reader) SELECT m.session_id, m.unix_time + 2 * i, m.time, m.tag_uid, "
            "20 + (i % 40) * 0.25, NULL, m.raw_sample, m.load_time_ms, m.reader FROM n, measurements m "
            "WHERE m.id = 1";
        // Not an ASSERT, so the handle is closed on failure too; the message is read while the
        // handle is still open.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Returns while the export may still be running, for tests that look at the window meanwhile
    // or cancel; Export() waits for the end.
    void StartExport(const std::string& path, int filter) {
        // The answer to the save prompt must be queued before the command that asks for it. The
        // filter is the file type picked in the dialog; 1 is used where rows of earlier sessions
        // are expected.
        FrameDriver::Prompts(*frame).savePaths.push_back({wxString::FromUTF8(path), filter});
        WindowDriver::Command(frame,
                              FrameDriver::MenuItem(*frame, "File", "Export Measurements...")->GetId());
    }
    // A File menu item by its label, as a user finds it.
    int FileMenuItem(const char* label) const {
        const int id = frame->GetMenuBar()->FindMenuItem("File", label);
        // An item not found fails the test here, but the wxNOT_FOUND id is still returned to the
        // caller.
        EXPECT_NE(id, wxNOT_FOUND) << label;
        return id;
    }
    bool ByteOrderMarkChecked() const {
        return frame->GetMenuBar()->IsChecked(FileMenuItem("CSV with Byte-Order Mark (for spreadsheets)"));
    }
    const std::vector<PlotPoint>& Plotted() const {
        // at(0) throws when the plot has no series, so the tests that expect an empty plot still
        // need one series, with no points in it.
        return frame->Measurement().History().Plot()->GetSeries().at(0).points;
    }
    void Export(const std::string& path, int filter) {
        FrameDriver::Prompts(*frame).savePaths.push_back({wxString::FromUTF8(path), filter});
        WindowDriver::Command(frame,
                              FrameDriver::MenuItem(*frame, "File", "Export Measurements...")->GetId());
        WaitForHistory();
    }

    // Declared first and so destroyed last: the folder outlives the simulator and the tap.
    ScratchFolder scratch;
    wxWeakRef<CMainFrame> frame;
    std::unique_ptr<SimProcess> sim;
    ConsoleTap console;
};

// Bare names of this one folder, not of folders inside it. A set makes two listings comparable
// whatever order the file system returns.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Rows as HistoryCsv writes them, without the time columns' values (the clock's).
std::vector<std::string> RowsWithoutTime(const std::string& csv) {
    std::vector<std::string> rows;
    size_t start = 0;
    while (start < csv.size()) {
        const size_t end = csv.find("\r\n", start);
        // Without a closing line break end is npos, and substr simply stops at the end of the
        // text.
        std::string row = csv.substr(start, end - start);
        // record,session,time,...,local_time: the third and the last field go
        const size_t second = row.find(',', row.find(',') + 1);
        const size_t third = row.find(',', second + 1);
        const size_t last = row.rfind(',');
        // "1,1,T,E03E,...,COM6,L" becomes "1,1" plus ",E03E,...,COM6": the second piece starts at
        // the third comma and stops before the last one. The header is cut the same way. Commas
        // are counted without regard to quotes, so the first three fields and the last must not
        // contain any.
        rows.push_back(row.substr(0, second) + row.substr(third, last - third));
        // After a final line break start equals the size, so no empty row is added at the end.
        start = end == std::string::npos ? csv.size() : end + 2;
    }
    return rows;
}

TEST_F(MeasurementDataTest, MeasurementsAreStoredPlottedAndExportedAcrossRuns) {
    OpenFrame();
    Connect();
    Measure();
    // The literal is split before the C because C is a hex digit and would otherwise be read as
    // part of the \xB0 escape.
    EXPECT_EQ(frame->Measurement().TemperatureField()->GetValue(), wxString::FromUTF8("23.50 \xC2\xB0"
                                                                                      "C"));
    // The readout's UID read fails: the failure is a record too, marked on the time axis.
    console.FaultOn("Tag Read Adr 00\n", "fault notag 10");
    Measure();
    ASSERT_EQ(Plotted().size(), 2u);
    EXPECT_FALSE(Plotted()[0].marker);
    EXPECT_DOUBLE_EQ(Plotted()[0].y, 23.5);
    EXPECT_TRUE(Plotted()[1].marker);
    // Equal times are allowed, as two short measurements can fall on the same clock reading.
    EXPECT_LE(Plotted()[0].x, Plotted()[1].x);
    EXPECT_EQ(FrameDriver::DataMessage(*frame), "");

    const std::string csv = scratch / "measurements.csv";
    Export(csv, 0);
    // The failed record leaves UID, temperature and raw sample empty and fills the failure column
    // instead; session, load time, reader and port are kept.
    const std::vector<std::string> expected = {
        "record,session,tag_uid,temperature_c,failure,raw_sample,load_time_ms,reader,port",
        "1,1,E03E48201A2B3C4D,23.50,,127,1000,TORVEXA RKB,COM6",
        "2,1,,,Reading UID Bank - Error,,1000,TORVEXA RKB,COM6"};
    EXPECT_EQ(RowsWithoutTime(ReadFile(csv)), expected);

    // The same name again: asked, and kept when the answer is no.
    WriteFile(csv, "mine");
    Export(csv, 0);
    // Exactly one question: the first export met no file of that name and asked nothing.
    EXPECT_EQ(FrameDriver::Prompts(*frame).replaceAsked, std::vector<wxString>{wxString::FromUTF8(csv)});
    EXPECT_EQ(ReadFile(csv), "mine");
    FrameDriver::Prompts(*frame).replace = true;
    // Filter 1 gives the same rows as filter 0 did, since this run's session is the only one in
    // the store.
    Export(csv, 1);
    EXPECT_EQ(RowsWithoutTime(ReadFile(csv)), expected);
    EXPECT_TRUE(FrameDriver::DataMessage(*frame).Contains("measurements.csv"))
        << FrameDriver::DataMessage(*frame);

    // For a spreadsheet: the same file behind a byte-order mark, remembered for the next run.
    WindowDriver::Command(frame, FileMenuItem("CSV with Byte-Order Mark (for spreadsheets)"), true);
    const std::string marked = scratch / "marked.csv";
    Export(marked, 0);
    // Whole files are compared here, time columns included, so the times must come from the stored
    // records and not from the moment of export.
    EXPECT_EQ(ReadFile(marked), "\xEF\xBB\xBF" + ReadFile(csv));

    // The run gets a name; a name that is no name is refused and the run keeps its own.
    FrameDriver::Prompts(*frame).texts = {"line\nbreak", "chamber A"};
    for (int ask = 0; ask < 2; ++ask)
        WindowDriver::Command(frame, FileMenuItem("Name This Run..."));
    EXPECT_EQ(FrameDriver::Prompts(*frame).errors.size(), 1u);
    EXPECT_EQ(FrameDriver::DataMessage(*frame), "This run's session is named chamber A");
    {
        // A second connection reads the file while the window is still open, which shows that the
        // records and the name are already on disk.
        MeasurementStore check;
        ASSERT_TRUE(check.Open(StorePath()));
        std::vector<MeasurementSession> sessions;
        ASSERT_TRUE(check.Sessions(sessions));
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].name, "chamber A");
        EXPECT_EQ(sessions[0].program, "window");
        EXPECT_EQ(sessions[0].port, "COM6");
        EXPECT_EQ(sessions[0].reader, "TORVEXA RKB");
    }

    // The next run lists this one as an earlier session and plots it when picked.
    CloseFrame();
    OpenFrame();
    // A new window starts a run of its own, so nothing is plotted although the store holds two
    // records.
    EXPECT_TRUE(Plotted().empty());
    // Entry 0 is this run, entry 1 the earlier session.
    ASSERT_EQ(frame->Measurement().History().SessionChoice()->GetCount(), 2u);
    EXPECT_TRUE(
        frame->Measurement().History().SessionChoice()->GetString(1).StartsWith("Session 1 \"chamber A\", "))
        << frame->Measurement().History().SessionChoice()->GetString(1);
    EXPECT_TRUE(frame->Measurement().History().SessionChoice()->GetString(1).EndsWith(", 2 measurements"));
    frame->Measurement().History().SessionChoice()->SetSelection(1);
    // SetSelection() sends no event, so the choice event a user's pick would cause is built by
    // hand, with the index in its int.
    wxCommandEvent picked(wxEVT_CHOICE, frame->Measurement().History().SessionChoice()->GetId());
    picked.SetInt(1);
    frame->Measurement().History().SessionChoice()->GetEventHandler()->ProcessEvent(picked);
    WaitForHistory();
    ASSERT_EQ(Plotted().size(), 2u);
    EXPECT_TRUE(Plotted()[1].marker);
    EXPECT_TRUE(ByteOrderMarkChecked());
    // Turned off again because the setting outlives the window and would otherwise stay on for
    // later runs.
    WindowDriver::Command(frame, FileMenuItem("CSV with Byte-Order Mark (for spreadsheets)"), false);
}

TEST_F(MeasurementDataTest, AnEarlierSessionOfOneMeasurementSaysSoInTheSingular) {
    OpenFrame();
    Connect();
    Measure();
    CloseFrame();
    OpenFrame();
    ASSERT_EQ(frame->Measurement().History().SessionChoice()->GetCount(), 2u);
    const wxString label = frame->Measurement().History().SessionChoice()->GetString(1);
    EXPECT_TRUE(label.EndsWith(", 1 measurement")) << label;
    // The start in the window's one style: ISO 8601 date and time with a space between.
    EXPECT_TRUE(wxRegEx("^Session 1, [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}").Matches(label))
        << label;
}

// An earlier session picked in "Plot of" gives way to this run's as soon as a measurement arrives.
TEST_F(MeasurementDataTest, ANewMeasurementBringsThisRunBackIntoThePlot) {
    OpenFrame();
    Connect();
    // Two measurements in the first run against one in the second: the number of points alone then
    // tells which session is plotted.
    Measure();
    Measure();
    CloseFrame();
    OpenFrame();
    Connect();
    frame->Measurement().History().SessionChoice()->SetSelection(1);
    wxCommandEvent picked(wxEVT_CHOICE, frame->Measurement().History().SessionChoice()->GetId());
    picked.SetInt(1);
    frame->Measurement().History().SessionChoice()->GetEventHandler()->ProcessEvent(picked);
    WaitForHistory();
    ASSERT_EQ(Plotted().size(), 2u) << "the earlier session";
    Measure();
    EXPECT_EQ(frame->Measurement().History().SessionChoice()->GetSelection(), 0);
    ASSERT_EQ(Plotted().size(), 1u) << "this run";
    EXPECT_DOUBLE_EQ(Plotted()[0].y, 23.5);
}

// While another program holds the file the measurements wait and the status line says storing is behind;
// the next measurement after it lets go stores them in order and says so; what still waits when the
// window closes is named as lost.
TEST_F(MeasurementDataTest, AHeldStoreKeepsMeasurementsWaitingAndStoresThemLaterOrNamesThemLostOnClose) {
    {
        // Creates the database beforehand, so that there is a file to hold before the first
        // measurement.
        MeasurementStore made;
        ASSERT_TRUE(made.Open(StorePath()));
    }
    OpenFrame();
    Connect();
    // Held only after the window has opened its store, so it is the writing of a measurement that
    // is blocked and not the opening.
    auto other = std::make_unique<HeldStoreFile>(StorePath());
    ASSERT_TRUE(other->Held());
    Measure();
    EXPECT_TRUE(
        FrameDriver::DataMessage(*frame).StartsWith("Storing is behind: 1 measurement waiting to be stored."))
        << FrameDriver::DataMessage(*frame);
    EXPECT_TRUE(FrameDriver::DataMessage(*frame).Contains("another program is writing to it"))
        << FrameDriver::DataMessage(*frame);
    // The plot does not depend on the store: the waiting measurement is shown at once.
    EXPECT_EQ(Plotted().size(), 1u);
    other->Release();
    // This measurement sets off the storing of the one that waited. The message counts just the
    // late one, though two records are then in the file.
    Measure();
    EXPECT_EQ(FrameDriver::DataMessage(*frame),
              "Storing caught up: 1 measurement stored late in " + StorePath());
    {
        MeasurementStore check;
        ASSERT_TRUE(check.Open(StorePath()));
        std::vector<MeasurementRecord> stored;
        ASSERT_TRUE(check.Records(stored));
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_LE(stored[0].unixTime, stored[1].unixTime);
        // The late record belongs to the same session as the one stored on time.
        EXPECT_EQ(stored[0].session, stored[1].session);
    }

    // Held a second time, now with no later measurement to bring the store up to date before the
    // window closes.
    other = std::make_unique<HeldStoreFile>(StorePath());
    Measure();
    std::vector<wxString> shownOnClose;
    // The window's own prompts go away with it, so errors are also copied to a list that outlives
    // it.
    FrameDriver::Prompts(*frame).errorsAlsoTo = &shownOnClose;
    // Close() sends the close event, which Destroy() in CloseFrame() does not, and the loss is
    // reported on this way out.
    frame->Close();
    ASSERT_TRUE(WindowDriver::RunUntil([this] { return !frame; }, kStepTimeoutMs));
    ASSERT_EQ(shownOnClose.size(), 1u);
    EXPECT_TRUE(
        shownOnClose[0].StartsWith("1 measurement could not be stored in " + StorePath() + " and is lost."))
        << shownOnClose[0];
}

// The reader goes for good while the tag measures: the page says the reader is lost, shows no
// temperature, and the measurement is stored as "Reader lost".
TEST_F(MeasurementDataTest, AMeasurementWhoseReaderIsGoneIsStoredAsReaderLost) {
    OpenFrame();
    Connect();
    // Measure() is no use here, as it returns only when the measurement is over. Waiting for
    // "Measuring..." makes sure the reader disappears in the middle of one.
    WindowDriver::Click(frame->Measurement().StartButton());
    ASSERT_TRUE(WindowDriver::RunUntil(
        [this] { return frame->Measurement().StatusField()->GetValue() == "Measuring..."; }, kStepTimeoutMs));
    sim.reset();
    // Both are needed: the reader must be known as lost and the measurement finished before its
    // record can be looked for.
    ASSERT_TRUE(WindowDriver::RunUntil([this] { return frame->IsReaderLost() && !frame->IsReaderBusy(); },
                                       kMeasurementTimeoutMs));
    EXPECT_EQ(frame->Measurement().StatusField()->GetValue(),
              "Reader lost: Reconnect (Ctrl+R), or start again to reopen it");
    EXPECT_EQ(frame->Measurement().TemperatureField()->GetValue(), "");
    const std::string csv = scratch / "measurements.csv";
    Export(csv, 0);
    // The record keeps the reader's name and port from before the loss; UID, temperature and raw
    // sample stay empty.
    EXPECT_EQ(RowsWithoutTime(ReadFile(csv)),
              (std::vector<std::string>{
                  "record,session,tag_uid,temperature_c,failure,raw_sample,load_time_ms,reader,port",
                  "1,1,,,Reader lost,,1000,TORVEXA RKB,COM6"}));
}

// A long history is exported in the background: the window answers meanwhile and the progress line
// counts the rows; the file appears whole when done, and the line goes.
TEST_F(MeasurementDataTest, TheWindowAnswersAndShowsProgressWhileALongExportRuns) {
    // Must be long enough for the export to be still running when the posted event is checked
    // below.
    constexpr int kRecords = 400000;
    MakeHistory(kRecords);
    OpenFrame();
    ASSERT_EQ(frame->Measurement().History().SessionChoice()->GetCount(), 2u);
    EXPECT_FALSE(frame->Measurement().History().ProgressLine()->IsShown());
    const std::string csv = scratch / "all.csv";
    StartExport(csv, 1);
    // No events have been run since the command, so this and the next checks see the state the
    // command itself left.
    ASSERT_TRUE(frame->Measurement().History().Busy());
    EXPECT_TRUE(frame->Measurement().History().ProgressLine()->IsShown());
    EXPECT_TRUE(frame->Measurement().History().CancelButton()->IsShown());
    EXPECT_TRUE(
        frame->Measurement().History().ProgressLine()->GetLabel().StartsWith("Exporting measurements..."))
        << frame->Measurement().History().ProgressLine()->GetLabel();
    EXPECT_EQ(FrameDriver::DataMessage(*frame), "Exporting measurements to " + csv + "...");
    bool posted = false;
    // CallAfter() queues the call for the event loop. If it runs while the history is still busy,
    // the export is not blocking the window.
    frame->CallAfter([&] { posted = true; });
    ASSERT_TRUE(WindowDriver::RunUntil([&] { return posted; }, kExportTimeoutMs));
    EXPECT_TRUE(frame->Measurement().History().Busy()) << "the posted event ran while the export went on";
    ASSERT_TRUE(WindowDriver::RunUntil(
        [this] {
            // An export that ends before a row count is seen also ends the wait, instead of
            // letting it run into the time limit.
            return frame->Measurement().History().ProgressLine()->GetLabel().EndsWith(" rows") ||
                   !frame->Measurement().History().Busy();
        },
        kExportTimeoutMs));
    WaitForHistory();
    EXPECT_FALSE(frame->Measurement().History().ProgressLine()->IsShown());
    EXPECT_EQ(FrameDriver::DataMessage(*frame), "Measurements exported to " + csv);
    const std::string text = ReadFile(csv);
    // One line break per record and one for the header: 400001.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kRecords + 1);
}

// Cancel (the button, or Esc) stops the export: no file, not even a half-written one beside it, and the
// status line says so; an earlier session's read for the plot cancelled goes back to this run.
TEST_F(MeasurementDataTest, ACancelledExportOrReadLeavesNoFileAndSaysSo) {
    MakeHistory(400000);
    OpenFrame();
    const std::string csv = scratch / "all.csv";
    // Taken with the window open, so the store's own files are in the list and only something left
    // by an export can make a difference.
    const auto filesBefore = FilesIn(scratch.Path());
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "Cancel");
        StartExport(csv, 1);
        ASSERT_TRUE(frame->Measurement().History().Busy());
        if (escape) {
            frame->Measurement().History().SessionChoice()->SetFocus();
            // The key event is handed straight to the page with the session list as its source, as
            // if Esc had been pressed while the list had the focus.
            wxKeyEvent key(wxEVT_CHAR_HOOK);
            key.m_keyCode = WXK_ESCAPE;
            key.SetEventObject(frame->Measurement().History().SessionChoice());
            frame->Measurement().GetEventHandler()->ProcessEvent(key);
        } else {
            WindowDriver::Click(frame->Measurement().History().CancelButton());
        }
        WaitForHistory();
        EXPECT_EQ(FrameDriver::DataMessage(*frame), "Export to " + csv + " cancelled; no file written");
        EXPECT_EQ(FilesIn(scratch.Path()), filesBefore);
        // Cancelling is not a failure: it is told in the status line and no error is shown.
        EXPECT_TRUE(FrameDriver::Prompts(*frame).errors.empty());
    }

    frame->Measurement().History().SessionChoice()->SetSelection(1);
    wxCommandEvent picked(wxEVT_CHOICE, frame->Measurement().History().SessionChoice()->GetId());
    picked.SetInt(1);
    frame->Measurement().History().SessionChoice()->GetEventHandler()->ProcessEvent(picked);
    ASSERT_TRUE(frame->Measurement().History().Busy());
    EXPECT_TRUE(frame->Measurement().History().ProgressLine()->GetLabel().StartsWith("Reading session 1..."));
    WindowDriver::Click(frame->Measurement().History().CancelButton());
    WaitForHistory();
    // The list falls back to this run, which has no measurements, so the plot is empty as well.
    EXPECT_EQ(frame->Measurement().History().SessionChoice()->GetSelection(), 0);
    EXPECT_TRUE(Plotted().empty());
    EXPECT_EQ(FrameDriver::DataMessage(*frame), "Reading session 1 cancelled");
}

// make puts something that is not a store at the path; says is the reason the status line must
// then contain.
struct UnusableStore {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* says;
};

TEST_F(MeasurementDataTest, AnUnusableStoreIsNamedInTheStatusLineWhileTheMeasurementShows) {
    const UnusableStore cases[] = {
        {"not a database", [](const std::string& path) { WriteFile(path, std::string(4096, 'x')); },
         "not an SQLite database"},
        {"a folder", [](const std::string& path) { ::mkdir(path.c_str(), 0700); }, "it is a folder"},
    };
    for (const UnusableStore& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the round before left, file or folder; the first round's file would
        // otherwise keep mkdir from making the folder.
        std::system(("rm -rf '" + StorePath() + "'").c_str());
        // Must come before the window opens, since the first check is on what opening reports.
        c.make(StorePath());
        OpenFrame();
        EXPECT_TRUE(FrameDriver::DataMessage(*frame).Contains(StorePath()))
            << FrameDriver::DataMessage(*frame);
        Connect();
        // Clears the message from opening, so that the path and reason checked below must come
        // from the measurement.
        frame->GetStatusBar()->SetStatusText("", 2);
        Measure();
        EXPECT_EQ(frame->Measurement().TemperatureField()->GetValue(), wxString::FromUTF8("23.50 \xC2\xB0"
                                                                                          "C"));
        EXPECT_EQ(Plotted().size(), 1u);
        EXPECT_TRUE(FrameDriver::DataMessage(*frame).Contains(StorePath()))
            << FrameDriver::DataMessage(*frame);
        EXPECT_TRUE(FrameDriver::DataMessage(*frame).Contains(c.says)) << FrameDriver::DataMessage(*frame);
        CloseFrame();
    }
}

} // namespace
