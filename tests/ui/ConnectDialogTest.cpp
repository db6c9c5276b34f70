/*
 * Drives the connect dialog through its real event loop against a simulated reader, and checks
 * both what the window shows and what went over the link. ShowModal blocks, so each test hands its
 * clicks to a ModalDriver before opening the dialog, and those steps must also close it. The
 * reader works on a thread of its own, so the steps wait for a change in the controls before
 * checking, and the state of the connection is asked through the worker. The tests choose which
 * ports and devices exist through the simulator's port mapping and through environment variables,
 * starting from a state with no port plugged in.
 */
#include "CConnectDialog.h"
#include "CReader.h"
#include "ConsoleTap.h"
#include "FrameDriver.h"
#include "GuiTestSupport.h"
#include "InventoryPage.h"
#include "Pictures.h"
#include "ReaderCommands.h"
#include "SimProcess.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

// An upper bound for one wait, not a pause: each wait ends as soon as its condition holds. It
// covers a whole pass over nine ports, including the one slowed down on purpose.
constexpr int kScanTimeoutMs = 20000;

// Lines the reader writes to its console (on the reader thread), kept for the checks.
class LineRecorder : public ConsoleTap {
public:
    // Whole lines are compared, including the line break, so a caller has to pass "Scan COM Port
    // 01\n" and not just the words.
    int Count(const std::string& line) const {
        const auto lines = Lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
};

// The session belongs to the reader thread, so the question is run there. The lambda writes to a
// local variable, which works because Call comes back only when it has run.
bool Connected(ReaderWorker& worker) {
    bool connected = false;
    worker.Call([&](TagSession& session) { connected = session.reader->IsConnected(); });
    return connected;
}

// The using declarations make the inherited controls public, so that tests can reach them directly
// instead of looking them up by window name.
class ConnectDialogProbe : public CConnectDialog {
public:
    using CConnectDialog::CConnectDialog;
    using CConnectDialog::m_bitmapConnect;
    using CConnectDialog::m_buttonCancel;
    using CConnectDialog::m_buttonConnect;
    using CConnectDialog::m_buttonOk;
    using CConnectDialog::m_buttonScan;
    using CConnectDialog::m_comboDevice;
    using CConnectDialog::m_gaugeScan;
    using CConnectDialog::m_textCtrlReader;
};

// Runs steps inside the modal loop of whatever dialog is about to open, as a user at the keyboard would.
class ModalDriver : public wxEvtHandler {
public:
    // The timer is started before the dialog opens, and its event is delivered by the loop that
    // ShowModal runs. The driver must therefore be created before the call that opens the dialog
    // and outlive it. It fires once; the steps have to end the dialog themselves, or the modal
    // call does not return.
    explicit ModalDriver(std::function<void()> steps) : steps_(std::move(steps)), timer_(this) {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { steps_(); });
        timer_.StartOnce(50);
    }

private:
    std::function<void()> steps_;
    wxTimer timer_;
};

// A scan ends either with OK enabled, when a reader was found, or with exactly "Not Found". A
// result with a reason behind it, such as "Not Found. ... is a directory", does not match, so
// tests that expect one wait for a button instead. True means only that the scan ended; the caller
// has to check which way.
bool WaitForScanEnd(wxButton* ok, wxTextCtrl* text) {
    return WindowDriver::RunUntil([=] { return ok->IsEnabled() || text->GetValue() == "Not Found"; },
                                  kScanTimeoutMs);
}

// The expected picture is drawn at the size of the one on screen, since the two can only be
// compared at equal size.
bool Shows(wxStaticBitmap* bitmap, const char* picture) {
    const wxBitmap shown = bitmap->GetBitmap();
    return GuiTest::SamePicture(shown, PictureBundle(picture, kLargePictureSize).GetBitmap(shown.GetSize()));
}

class ConnectDialogTest : public ::testing::Test {
protected:
    // This runs before the test body, so a port exists in a test only if the body maps a simulator
    // to it or sets its variable afterwards.
    void SetUp() override { GuiTest::UnplugAllPorts(); }
};

TEST_F(ConnectDialogTest, ReaderOnCom4ConnectsTheMainWindowThroughScanAndOk) {
    SimProcess sim({"--family", "RKB"});
    sim.mapToCom(4);
    // The weak reference turns null when the window is destroyed, which is how the end of the test
    // knows that the deletion is done.
    wxWeakRef<CMainFrame> frame(FrameDriver::NewMainFrame());
    frame->Show(true);

    // The dialog is gone by the time the command returns, so the steps copy out what the checks
    // below need.
    int gaugeAtEnd = -1;
    wxString textAtEnd;
    bool foundPicture = false;
    // This test goes through the main window, which creates the dialog itself. The steps therefore
    // have to find it among the open windows and its controls by name.
    ModalDriver driver([&] {
        auto* dialog = WindowDriver::FindTopLevel<CConnectDialog>();
        ASSERT_NE(dialog, nullptr);
        auto* text = dynamic_cast<wxTextCtrl*>(dialog->FindWindow("text"));
        auto* gauge = dynamic_cast<wxGauge*>(dialog->FindWindow("gauge"));
        auto* picture = dynamic_cast<wxStaticBitmap*>(dialog->FindWindow("staticBitmap"));
        wxButton* ok = WindowDriver::FindButton(dialog, "OK");
        EXPECT_EQ(text->GetValue(), "Press Scan");
        EXPECT_FALSE(ok->IsEnabled());
        WindowDriver::Click(WindowDriver::FindButton(dialog, "Scan"));
        WaitForScanEnd(ok, text);
        gaugeAtEnd = gauge->GetValue();
        textAtEnd = text->GetValue();
        foundPicture = Shows(picture, "ICO_CONNECT_FOUND");
        WindowDriver::SaveScreenshot(dialog, GuiTest::ScreenshotPath("connect-dialog-found.png"));
        WindowDriver::Click(ok);
    });
    // The command opens the dialog and returns only after the steps have clicked OK, so everything
    // below sees the finished connection.
    WindowDriver::Command(frame, CMainFrame::ID_TOOL_CONNECT, true);

    // The gauge counts ports, so a reader found on COM4 leaves it at 4.
    EXPECT_EQ(gaugeAtEnd, 4);
    EXPECT_EQ(textAtEnd, "TORVEXA RKB");
    EXPECT_TRUE(foundPicture);
    EXPECT_TRUE(frame->IsConnected());
    EXPECT_TRUE(Connected(frame->GetWorker()));
    EXPECT_TRUE(FrameDriver::MenuItem(*frame, "File", "Connect Reader")->IsChecked());
    EXPECT_TRUE(frame->GetToolBar()->GetToolState(CMainFrame::ID_TOOL_CONNECT));
    EXPECT_TRUE(GuiTest::ToolShows(frame->GetToolBar(), CMainFrame::ID_TOOL_CONNECT, "ICO_CONNECT_ON"));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "TORVEXA RKB on COM4 (" + sim.ptyPath() + ")");
    EXPECT_TRUE(frame->Inventory().InventoryButton()->IsEnabled());
    EXPECT_TRUE(frame->Inventory().ReaderDefaultButton()->IsEnabled());
    WindowDriver::SaveScreenshot(frame, GuiTest::ScreenshotPath("main-window-connected.png"));

    // A second click while connected disconnects at once, without a dialog.
    sim.clearLog();
    WindowDriver::Command(frame, CMainFrame::ID_TOOL_CONNECT, false);
    // The release is done on the reader thread, so the window's state and the simulator's log are
    // checked only after the worker has finished.
    ASSERT_TRUE(FrameDriver::WaitForReader(*frame));
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_FALSE(FrameDriver::MenuItem(*frame, "File", "Connect Reader")->IsChecked());
    EXPECT_FALSE(frame->GetToolBar()->GetToolState(CMainFrame::ID_TOOL_CONNECT));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "No Reader Connected");
    // The log was cleared just before the click, so the comparison shows that disconnecting sends
    // the release command and nothing else.
    EXPECT_EQ(sim.receivedCommands(), std::vector<std::string>{cmd::kReleaseReader});

    // Closing the dialog from the menu item leaves the item and the tool unchecked, though the click checked
    // one.
    ModalDriver closeAtOnce([] { WindowDriver::FindTopLevel<CConnectDialog>()->Close(); });
    WindowDriver::Command(frame, FrameDriver::MenuItem(*frame, "File", "Connect Reader")->GetId(), true);
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_FALSE(FrameDriver::MenuItem(*frame, "File", "Connect Reader")->IsChecked());
    EXPECT_FALSE(frame->GetToolBar()->GetToolState(CMainFrame::ID_TOOL_CONNECT));

    // Destroy only schedules the deletion. The event loop has to run until it has happened, or the
    // window would still be there when the next test starts.
    frame->Destroy();
    WindowDriver::RunUntil([&] { return !frame; }, 2000);
}

TEST_F(ConnectDialogTest, PassWithoutReaderEndsNotFoundAndNextScanStartsAgainFromCom1) {
    LineRecorder console;
    ReaderWorker reader(&console);
    auto* dialog = new ConnectDialogProbe(nullptr, reader);
    ModalDriver driver([&] {
        // The second pass shows that the scan begins at COM1 again after running to the end: every
        // port line has been written once after the first pass and twice after the second, which
        // is why the count is compared with the pass number.
        for (int pass = 1; pass <= 2; ++pass) {
            WindowDriver::Click(dialog->m_buttonScan);
            ASSERT_TRUE(WaitForScanEnd(dialog->m_buttonOk, dialog->m_textCtrlReader));
            EXPECT_EQ(dialog->m_textCtrlReader->GetValue(), "Not Found");
            EXPECT_FALSE(dialog->m_buttonOk->IsEnabled());
            EXPECT_TRUE(dialog->m_buttonScan->IsEnabled());
            EXPECT_TRUE(Shows(dialog->m_bitmapConnect, "ICO_CONNECT_FAIL"));
            EXPECT_EQ(dialog->m_gaugeScan->GetValue(), dialog->m_gaugeScan->GetRange());
            for (int port = 1; port <= 9; ++port)
                EXPECT_EQ(console.Count(wxString::Format("Scan COM Port %02d\n", port).ToStdString()), pass);
        }
        WindowDriver::SaveScreenshot(dialog, GuiTest::ScreenshotPath("connect-dialog-not-found.png"));
        dialog->Close();
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_CLOSE);
    EXPECT_FALSE(Connected(reader));
    delete dialog;
}

TEST_F(ConnectDialogTest, PassWithoutReaderSaysWhyAPortThatIsThereWouldNotDo) {
    // Empty numbers pass without a word; a port whose device is there but unusable is named at the end.
    char name[] = "/tmp/tempmon-ui-not-a-port-XXXXXX";
    // mkdtemp replaces the X characters in place, so the name has to be a writable array. The
    // folder then stands in for the device of COM3: it exists but cannot be opened as a serial
    // port.
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string folder = name;
    ::setenv("DRAVLINK_COM3", folder.c_str(), 1);
    ReaderWorker reader(nullptr);
    auto* dialog = new ConnectDialogProbe(nullptr, reader);
    ModalDriver driver([&] {
        WindowDriver::Click(dialog->m_buttonScan);
        // The end is seen by the button's label going back to "Scan". WaitForScanEnd would run
        // into its timeout here, since OK stays disabled and the text is longer than "Not Found".
        ASSERT_TRUE(WindowDriver::RunUntil([&] { return dialog->m_buttonScan->GetLabel() == "Scan"; },
                                           kScanTimeoutMs));
        EXPECT_EQ(dialog->m_textCtrlReader->GetValue(),
                  "Not Found. " + folder + " is a directory, not a serial device.");
        dialog->Close();
    });
    dialog->ShowModal();
    delete dialog;
    std::filesystem::remove_all(folder);
}

TEST_F(ConnectDialogTest, ClosingTheDialogReturnsCloseAndLeavesNoReaderConnected) {
    SimProcess sim({"--family", "RKA"});
    sim.mapToCom(2);
    LineRecorder console;
    ReaderWorker reader(&console);

    // Closed at once: nothing goes to any port.
    auto* dialog = new ConnectDialogProbe(nullptr, reader);
    EXPECT_EQ(dialog->m_textCtrlReader->GetValue(), "Press Scan");
    // The lambda holds the dialog pointer by reference, and the same pointer is used for the
    // second dialog below. That works because this driver fires just once and has done so before
    // the pointer is changed.
    ModalDriver closeAtOnce([&] { dialog->Close(); });
    EXPECT_EQ(dialog->ShowModal(), wxID_CLOSE);
    delete dialog;
    // Work still queued for the reader thread could send something later, so the log is looked at
    // only once the worker is idle.
    reader.WaitIdle();
    EXPECT_TRUE(sim.receivedCommands().empty());

    // Closed after a reader was found: the reader is let go again.
    dialog = new ConnectDialogProbe(nullptr, reader);
    ModalDriver closeWhenFound([&] {
        WindowDriver::Click(dialog->m_buttonScan);
        ASSERT_TRUE(WaitForScanEnd(dialog->m_buttonOk, dialog->m_textCtrlReader));
        EXPECT_EQ(dialog->m_textCtrlReader->GetValue(), "TORVEXA RKA");
        EXPECT_EQ(dialog->m_gaugeScan->GetValue(), 2);
        dialog->Close();
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_CLOSE);
    delete dialog;
    EXPECT_FALSE(Connected(reader));
    // One line for both dialogs together: the one closed without a scan had no reader to
    // disconnect.
    EXPECT_EQ(console.Count("Disconnect Reader\n"), 1);
    EXPECT_EQ(sim.receivedCommands().back(), cmd::kReleaseReader);
}

// COM1 and COM2 are tried by the first scan, COM3 to COM9 by the second, and the third begins a
// new pass. The reader stays on COM2 throughout, so the second scan ends with "Not Found" although
// a reader is plugged in.
TEST_F(ConnectDialogTest, ScanAfterAFindGoesOnFromTheNextPortAndTheNextPassStartsAtCom1) {
    SimProcess sim({"--family", "RKA"});
    sim.mapToCom(2);
    LineRecorder console;
    ReaderWorker reader(&console);
    auto* dialog = new ConnectDialogProbe(nullptr, reader);
    // True is returned for a find and for an empty pass alike. The wait looks at controls that the
    // scan before also left in an end state, so it depends on the click having reset OK and the
    // text first.
    auto scanToEnd = [&] {
        WindowDriver::Click(dialog->m_buttonScan);
        return WaitForScanEnd(dialog->m_buttonOk, dialog->m_textCtrlReader);
    };
    const wxString boxBefore = dialog->m_comboDevice->GetValue();
    ModalDriver driver([&] {
        ASSERT_TRUE(scanToEnd());
        ASSERT_EQ(dialog->m_textCtrlReader->GetValue(), "TORVEXA RKA");
        // The device box names the port the reader was found on, not the device it offered before.
        EXPECT_NE(boxBefore, "COM2");
        EXPECT_EQ(dialog->m_comboDevice->GetValue(), "COM2");

        // The reader found is let go, and the pass goes on from COM3 to its end.
        ASSERT_TRUE(scanToEnd());
        EXPECT_EQ(console.Count("Disconnect Reader\n"), 1);
        EXPECT_EQ(dialog->m_textCtrlReader->GetValue(), "Not Found");
        EXPECT_FALSE(dialog->m_buttonOk->IsEnabled());
        // A count of one for each port shows that the second scan neither repeated COM1 and COM2
        // nor skipped a port.
        for (int port = 1; port <= 9; ++port)
            EXPECT_EQ(console.Count(wxString::Format("Scan COM Port %02d\n", port).ToStdString()), 1) << port;

        // After the end, a new pass finds the reader again from COM1.
        ASSERT_TRUE(scanToEnd());
        EXPECT_EQ(dialog->m_textCtrlReader->GetValue(), "TORVEXA RKA");
        EXPECT_EQ(dialog->m_gaugeScan->GetValue(), 2);
        // COM1 was tried in the first and third scans but not in the second. OK then ends the
        // dialog with the reader kept, unlike closing or cancelling.
        EXPECT_EQ(console.Count("Scan COM Port 01\n"), 2);
        WindowDriver::Click(dialog->m_buttonOk);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    delete dialog;
    EXPECT_TRUE(Connected(reader));
}

// A machine of the test's own making under DRAVLINK_SYSTEM_ROOT: an adapter with a by-id name, a second
// one without, a serial port in use as the console and one with a UART.
class ScratchMachine {
public:
    // Builds the tree first and sets the variable last, so that whoever reads the variable finds a
    // complete machine. The check on mkdtemp is an EXPECT because the ASSERT macros return, which
    // a constructor does not allow.
    ScratchMachine() {
        char name[] = "/tmp/tempmon-ui-machine-XXXXXX";
        EXPECT_NE(::mkdtemp(name), nullptr);
        root = name;
        namespace fs = std::filesystem;
        fs::create_directories(root + "/dev/serial/by-id");
        fs::create_directories(root + "/proc");
        for (const char* device : {"ttyUSB0", "ttyUSB1", "ttyS0", "ttyS1"})
            std::ofstream(root + "/dev/" + device);
        // Both built-in ports get the same type entry, so ttyS0 can be left out of the list only
        // because it is the console and not for want of a UART.
        for (const char* uart : {"ttyS0", "ttyS1"}) {
            fs::create_directories(root + "/sys/class/tty/" + uart);
            std::ofstream(root + "/sys/class/tty/" + uart + "/type") << "4\n";
        }
        std::ofstream(root + "/proc/consoles") << "ttyS0                -W- (EC p a)    4:64\n";
        // The target is relative to the folder of the link: two levels up from dev/serial/by-id is
        // dev, where ttyUSB0 lies.
        fs::create_symlink("../../ttyUSB0", root + "/dev/serial/by-id/usb-Maker_Adapter_SN42-if00-port0");
        ::setenv("DRAVLINK_SYSTEM_ROOT", root.c_str(), 1);
    }
    ~ScratchMachine() {
        ::unsetenv("DRAVLINK_SYSTEM_ROOT");
        // The tree is removed after the variable is unset, so the variable does not point at a
        // missing folder.
        std::filesystem::remove_all(root);
    }
    std::string root;
};

// Keeps the order of the box, because the tests check which entry comes first and not just which
// ones are there.
std::vector<std::string> Entries(wxComboBox* box) {
    std::vector<std::string> entries;
    for (unsigned i = 0; i < box->GetCount(); ++i)
        entries.push_back(box->GetString(i).utf8_string());
    return entries;
}

TEST_F(ConnectDialogTest, DeviceBoxOffersTheRememberedReaderThenTheSerialDevicesByStableName) {
    ScratchMachine machine;
    ReaderWorker reader(nullptr);
    const std::string byId = machine.root + "/dev/serial/by-id/usb-Maker_Adapter_SN42-if00-port0";
    const std::vector<std::string> devices = {byId, machine.root + "/dev/ttyUSB1",
                                              machine.root + "/dev/ttyS1"};

    // The list is filled when the dialog is constructed, so this test can read it without showing
    // the dialog or running a driver.
    ConnectDialogProbe fresh(nullptr, reader);
    EXPECT_EQ(Entries(fresh.m_comboDevice), devices) << "by-id name for ttyUSB0, console ttyS0 left out";
    EXPECT_EQ(fresh.m_comboDevice->GetValue(), byId);

    // A remembered name goes to the front. One that is not among the devices makes the list one
    // longer, four entries instead of three; one that is a listed device is moved and not
    // repeated, so the list stays at three.
    const std::pair<std::string, std::vector<std::string>> remembered[] = {
        {"192.168.1.10", {"192.168.1.10", devices[0], devices[1], devices[2]}},
        {devices[1], {devices[1], devices[0], devices[2]}},
    };
    for (const auto& [name, expected] : remembered) {
        ConnectDialogProbe dialog(nullptr, reader, name);
        EXPECT_EQ(Entries(dialog.m_comboDevice), expected) << name;
        EXPECT_EQ(dialog.m_comboDevice->GetValue(), name);
    }
}

TEST_F(ConnectDialogTest, ConnectOpensATypedPathOrSaysWhyNot) {
    SimProcess sim({"--family", "RKB"});
    LineRecorder console;
    ReaderWorker reader(&console);
    auto* dialog = new ConnectDialogProbe(nullptr, reader);
    const std::string missing = "/nonexistent/tempmon-test-ttyUSB9";
    ModalDriver driver([&] {
        dialog->m_comboDevice->SetValue(missing);
        WindowDriver::Click(dialog->m_buttonConnect);
        // A failed connect leaves OK disabled and never shows "Not Found", so its end is taken
        // from the Connect button being enabled again. The successful attempt below enables OK and
        // can use WaitForScanEnd.
        ASSERT_TRUE(
            WindowDriver::RunUntil([&] { return dialog->m_buttonConnect->IsEnabled(); }, kScanTimeoutMs));
        EXPECT_EQ(dialog->m_textCtrlReader->GetValue(),
                  missing + " does not exist. Is the reader plugged in, and is the name right?");
        EXPECT_FALSE(dialog->m_buttonOk->IsEnabled());
        EXPECT_TRUE(Shows(dialog->m_bitmapConnect, "ICO_CONNECT_FAIL"));

        dialog->m_comboDevice->SetValue(sim.ptyPath());
        WindowDriver::Click(dialog->m_buttonConnect);
        ASSERT_TRUE(WaitForScanEnd(dialog->m_buttonOk, dialog->m_textCtrlReader));
        EXPECT_EQ(dialog->m_textCtrlReader->GetValue(), "TORVEXA RKB");
        WindowDriver::Click(dialog->m_buttonOk);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    // The link and reader names are kept in the dialog and can still be asked after it has closed,
    // but only before it is deleted.
    EXPECT_EQ(dialog->LinkName(), sim.ptyPath());
    EXPECT_EQ(dialog->ReaderName(), "TORVEXA RKB");
    delete dialog;
    EXPECT_TRUE(Connected(reader));
    EXPECT_EQ(console.Count("Scan COM Port 01\n"), 0) << "no COM port was tried";
}

// A reader that answers with escape sequences: the dialog names its control bytes instead of taking them.
TEST_F(ConnectDialogTest, AnUnknownFamilyIsShownWithItsControlBytesByName) {
    SimProcess sim({"--family", "RKB"});
    // The simulator takes control bytes as percent codes, %1B for ESC and %07 for BEL, and repeats
    // the fault with a count of one added at the end.
    ASSERT_EQ(sim.control("fault identify:%1B]0;owned%07-01"), "OK fault identify:%1B]0;owned%07-01x1");
    LineRecorder console;
    ReaderWorker reader(&console);
    auto* dialog = new ConnectDialogProbe(nullptr, reader);
    ModalDriver driver([&] {
        dialog->m_comboDevice->SetValue(sim.ptyPath());
        WindowDriver::Click(dialog->m_buttonConnect);
        ASSERT_TRUE(
            WindowDriver::RunUntil([&] { return dialog->m_buttonConnect->IsEnabled(); }, kScanTimeoutMs));
        // The family is the answer up to "-01". The first closing bracket after ESC belongs to the
        // byte's name and the second is the reader's own character, so "]]" is right.
        EXPECT_EQ(
            dialog->m_textCtrlReader->GetValue(),
            "The reader on " + sim.ptyPath() +
                " answered as family \"[ESC]]0;owned[BEL]\", which this program does not know (it works "
                "with RKA, RKB and RKC readers).");
        WindowDriver::Click(dialog->m_buttonCancel);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    delete dialog;
}

// The machine's console typed as the device: refused with the reason, nothing sent. The test declares its
// simulator's terminal to be the console, in console files under DRAVLINK_SYSTEM_ROOT.
TEST_F(ConnectDialogTest, ConnectRefusesATypedPathThatIsTheConsole) {
    SimProcess sim({"--family", "RKB"});
    // The console list names devices without the leading /dev/, so the path is resolved to the
    // real device and its first five characters are cut off: /dev/pts/3 would be listed as pts/3.
    const std::string device = std::filesystem::canonical(sim.ptyPath()).string();
    char name[] = "/tmp/tempmon-ui-console-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string root = name;
    std::filesystem::create_directories(root + "/proc");
    std::ofstream(root + "/proc/consoles")
        << device.substr(std::string("/dev/").size()) << "                -W- (EC p a)    136:3\n";
    ::setenv("DRAVLINK_SYSTEM_ROOT", root.c_str(), 1);

    LineRecorder console;
    ReaderWorker reader(&console);
    auto* dialog = new ConnectDialogProbe(nullptr, reader);
    ModalDriver driver([&] {
        // The path is typed as the simulator gives it, while the list holds the resolved one, so
        // the dialog has to recognise the console even if the typed path is a link to it.
        dialog->m_comboDevice->SetValue(sim.ptyPath());
        WindowDriver::Click(dialog->m_buttonConnect);
        ASSERT_TRUE(
            WindowDriver::RunUntil([&] { return dialog->m_buttonConnect->IsEnabled(); }, kScanTimeoutMs));
        EXPECT_EQ(dialog->m_textCtrlReader->GetValue(),
                  sim.ptyPath() +
                      " is this machine's console (/proc/consoles, /sys/class/tty/console/active): no reader "
                      "command is sent there. Choose the reader's own serial device.");
        EXPECT_FALSE(dialog->m_buttonOk->IsEnabled());
        EXPECT_TRUE(Shows(dialog->m_bitmapConnect, "ICO_CONNECT_FAIL"));
        dialog->Close();
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_CLOSE);
    delete dialog;
    ::unsetenv("DRAVLINK_SYSTEM_ROOT");
    std::filesystem::remove_all(root);
    EXPECT_FALSE(Connected(reader));
    // The simulator sits behind the refused device, so its empty log shows that the check comes
    // before the first byte is sent.
    EXPECT_TRUE(sim.receivedCommands().empty()) << "nothing was sent to the console";
}

TEST_F(ConnectDialogTest, CancelAndEscapeEndTheDialogAndLetTheReaderFoundGo) {
    SimProcess sim({"--family", "RKA"});
    sim.mapToCom(1);
    LineRecorder console;
    ReaderWorker reader(&console);
    const std::pair<const char*, std::function<void(ConnectDialogProbe*)>> ways[] = {
        {"Cancel", [](ConnectDialogProbe* dialog) { WindowDriver::Click(dialog->m_buttonCancel); }},
        {"Escape",
         [](ConnectDialogProbe* dialog) {
             // The key is made as a char hook event, the one a wxDialog looks at for Escape, and
             // handed straight to the dialog. It needs no keyboard focus and is handled before
             // ProcessEvent returns.
             wxKeyEvent escape(wxEVT_CHAR_HOOK);
             escape.m_keyCode = WXK_ESCAPE;
             escape.SetEventObject(dialog);
             dialog->GetEventHandler()->ProcessEvent(escape);
         }},
    };
    for (const auto& [way, press] : ways) {
        auto* dialog = new ConnectDialogProbe(nullptr, reader);
        // A structured binding cannot be captured directly in C++17, so press is copied into a
        // capture of its own.
        ModalDriver driver([&, press = press] {
            WindowDriver::Click(dialog->m_buttonScan);
            ASSERT_TRUE(WaitForScanEnd(dialog->m_buttonOk, dialog->m_textCtrlReader));
            EXPECT_EQ(dialog->m_textCtrlReader->GetValue(), "TORVEXA RKA");
            press(dialog);
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL) << way;
        delete dialog;
        EXPECT_FALSE(Connected(reader)) << way;
        // The log is not cleared between the two ways. The second scan adds its own commands, so
        // the last entry is a release again only if this way sent one too.
        EXPECT_EQ(sim.receivedCommands().back(), cmd::kReleaseReader) << way;
    }
}

TEST_F(ConnectDialogTest, ScanNamesThePortItTriesAndStopsAfterIt) {
    SimProcess sim({"--family", "RKB"});
    sim.mapToCom(2);
    // The slow answer keeps the scan on COM2 long enough to read the text that names the port and
    // to click Stop while the attempt is still running.
    ASSERT_EQ(sim.control("fault delay:1500").substr(0, 2), "OK");
    LineRecorder console;
    ReaderWorker reader(&console);
    auto* dialog = new ConnectDialogProbe(nullptr, reader);
    ModalDriver driver([&] {
        WindowDriver::Click(dialog->m_buttonScan);
        // Checked without a wait: the click itself has to turn the button into Stop and lock
        // Connect, before any result comes from the reader thread.
        EXPECT_EQ(dialog->m_buttonScan->GetLabel(), "Stop");
        EXPECT_FALSE(dialog->m_buttonConnect->IsEnabled());
        const wxString tryingCom2 = "Trying COM2 (" + sim.ptyPath() + ")...";
        ASSERT_TRUE(WindowDriver::RunUntil([&] { return dialog->m_textCtrlReader->GetValue() == tryingCom2; },
                                           kScanTimeoutMs))
            << dialog->m_textCtrlReader->GetValue();

        // The slow port is tried to its end; the reader it finds is let go and no further port is tried.
        WindowDriver::Click(dialog->m_buttonScan);
        EXPECT_EQ(dialog->m_textCtrlReader->GetValue(), "Stopping after COM2...");
        EXPECT_FALSE(dialog->m_buttonScan->IsEnabled());
        // Stopping does not break off the attempt, so the end comes only after the slow port has
        // answered. The text "Scan stopped" is neither of the ends that WaitForScanEnd knows,
        // hence a wait of its own.
        ASSERT_TRUE(WindowDriver::RunUntil(
            [&] { return dialog->m_textCtrlReader->GetValue() == "Scan stopped"; }, kScanTimeoutMs));
        EXPECT_EQ(dialog->m_buttonScan->GetLabel(), "Scan");
        EXPECT_TRUE(dialog->m_buttonScan->IsEnabled());
        EXPECT_TRUE(dialog->m_buttonConnect->IsEnabled());
        EXPECT_FALSE(dialog->m_buttonOk->IsEnabled());
        // The gauge stays at the last port tried, and the next scan carries on from there.
        EXPECT_EQ(dialog->m_gaugeScan->GetValue(), 2);
        EXPECT_FALSE(Connected(reader));
        EXPECT_EQ(console.Count("Scan COM Port 03\n"), 0);

        // Scan again goes on from COM3 to the end of the pass.
        WindowDriver::Click(dialog->m_buttonScan);
        ASSERT_TRUE(WaitForScanEnd(dialog->m_buttonOk, dialog->m_textCtrlReader));
        EXPECT_EQ(dialog->m_textCtrlReader->GetValue(), "Not Found");
        // Still one: COM2 is not tried again, which is why this pass ends with "Not Found"
        // although the reader is there. The line for COM9 shows that it ran to the last port.
        EXPECT_EQ(console.Count("Scan COM Port 02\n"), 1);
        EXPECT_EQ(console.Count("Scan COM Port 09\n"), 1);
        dialog->Close();
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_CLOSE);
    delete dialog;
}

} // namespace
