// The progress of a tag operation is on the screen while the GUI thread waits for a slow reader: another
// thread reads the page from the X server during the exchange and must see the same pixels as the page
// shows with that text and gauge once the event loop has painted it at leisure.

#include "CReader.h"
#include "GuiTestSupport.h"
#include "MainFrameProbe.h"
#include "SimProcess.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using WindowDriver::RunFor;
using WindowDriver::RunUntil;

constexpr int kPort = 6;
constexpr int kStepTimeoutMs = 5000;
constexpr int kSettleMs = 300;
// Long enough for the other thread to read the screen, short enough for a quick test.
const std::string kSlowReader = "fault delay:400";
const std::string kAnswerLine = "RX << ";

using Pixels = std::vector<unsigned long>;

// Reads a rectangle of the screen (the part of it on the screen) over a display connection of its own,
// so it works from any thread.
Pixels ReadScreen(wxRect area) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const int screen = DefaultScreen(display);
    area.Intersect(wxRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
    Pixels pixels;
    if (XImage* image =
            XGetImage(display, RootWindow(display, screen), area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height), AllPlanes, ZPixmap)) {
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x)
                pixels.push_back(XGetPixel(image, x, y));
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

// A virtual display of this test program's own: it reads the screen, where windows of other tests
// running at the same time must not come.
class OwnDisplay {
public:
    OwnDisplay() {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        std::string number;
        char c = 0;
        while (m_pid > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (!number.empty())
            ::setenv("DISPLAY", (":" + number).c_str(), 1);
        m_started = !number.empty();
    }
    ~OwnDisplay() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    bool Started() const { return m_started; }

private:
    pid_t m_pid = -1;
    bool m_started = false;
};

// When the chosen console line comes (the handler is about to send the exchange that follows it), slows
// that exchange down, notes what the page should show and has another thread read the page from the
// screen. The exchange's answer line tells whether the screen was read before the handler went on.
class SlowExchangeWatch : public ConsoleSink {
public:
    SlowExchangeWatch(SimProcess& sim, wxTextCtrl* text, wxGauge* gauge, std::string line)
        : m_sim(sim), m_text(text), m_gauge(gauge), m_line(std::move(line)) {}

    void Append(const char* text) override {
        const std::string line = text;
        if (m_armed && line == m_line) {
            m_armed = false;
            m_sim.control(kSlowReader);
            shownText = m_text->GetValue();
            shownGauge = m_gauge != nullptr ? m_gauge->GetValue() : 0;
            area = m_text->GetParent()->GetScreenRect();
            m_screen = std::async(std::launch::async, ReadScreen, area);
            m_waiting = true;
        } else if (m_waiting && line.rfind(kAnswerLine, 0) == 0) {
            m_waiting = false;
            readDuringExchange = m_screen.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }
    }
    Pixels ScreenDuringExchange() { return m_screen.valid() ? m_screen.get() : Pixels{}; }

    wxString shownText;
    int shownGauge = 0;
    wxRect area;
    bool readDuringExchange = false;

private:
    SimProcess& m_sim;
    wxTextCtrl* m_text;
    wxGauge* m_gauge;
    std::string m_line;
    bool m_armed = true;
    bool m_waiting = false;
    std::future<Pixels> m_screen;
};

// A tip popping up under the pointer would change the page's pixels.
void WithoutTips(wxWindow* window) {
    window->UnsetToolTip();
    for (wxWindow* child : window->GetChildren())
        WithoutTips(child);
}

struct Case {
    const char* name;
    const char* consoleLine; // written just before the slow exchange
    bool resultsPage;        // the Results page, else the measurement page
    const char* expected;    // the progress text that must be on screen
    bool updatesHeld;        // the window's updates held back while the operation runs
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ProgressPaintTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        GuiTest::UnplugAllPorts();
        frame = new MainFrameProbe();
        frame->Show(true);
        sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--family", "RKB", "--image", SimProcess::imagePath("continuous.img")});
        sim->mapToCom(kPort);
        ASSERT_TRUE(frame->GetReader()->ScanPort(kPort));
        frame->ShowConnectionState(true);
        WithoutTips(frame);
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        RunUntil([this] { return !frame; }, kStepTimeoutMs);
    }

    wxWeakRef<MainFrameProbe> frame;
    std::unique_ptr<SimProcess> sim;
};

TEST_P(ProgressPaintTest, ProgressIsOnScreenWhileTheReaderIsSlow) {
    const Case& c = GetParam();
    wxTextCtrl* text = c.resultsPage ? frame->m_textCtrlResults : frame->m_textCtrlStatus;
    wxGauge* gauge = c.resultsPage ? frame->m_gaugeResults : nullptr;
    frame->m_notebook->SetSelection(static_cast<size_t>(frame->m_notebook->FindPage(text->GetParent())));
    RunFor(kSettleMs);

    SlowExchangeWatch watch(*sim, text, gauge, c.consoleLine);
    frame->GetReader()->console = &watch;
    GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(frame->GetHandle()));
    if (c.updatesHeld)
        gdk_window_freeze_updates(window);
    WindowDriver::Click(c.resultsPage ? frame->m_buttonGetResults : frame->m_buttonConfigureTag);
    if (c.updatesHeld)
        gdk_window_thaw_updates(window);
    frame->GetReader()->console = nullptr;
    ASSERT_EQ(watch.shownText, c.expected) << "the line did not come, or came at another step";
    ASSERT_TRUE(watch.readDuringExchange);
    const Pixels during = watch.ScreenDuringExchange();
    ASSERT_FALSE(during.empty());

    text->SetValue(watch.shownText);
    if (gauge != nullptr)
        gauge->SetValue(watch.shownGauge);
    RunFor(kSettleMs);
    EXPECT_TRUE(ReadScreen(watch.area) == during) << "the screen showed an earlier state of the page";
}

// Late steps of each operation: the first progress text of a handler was never the trouble.
INSTANTIATE_TEST_SUITE_P(TagPages, ProgressPaintTest,
                         ::testing::Values(Case{"ResultsMondatRead", "Tag Read Adr 1C\n", true,
                                                "Reading MONDAT Bank...", false},
                                           Case{"ConfigureLimitsWriteUpdatesHeld", "Tag Write Adr 12\n",
                                                false, "Writing MONREG Bank...", true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace

// The display must be there before the toolkit starts with the first test (this main is linked instead of
// the one of gtest_main).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    OwnDisplay display;
    if (!display.Started()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return EXIT_FAILURE;
    }
    return RUN_ALL_TESTS();
}
