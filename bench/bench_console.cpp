// The reader console under a long session, on a virtual display of its own: 1,000,000 console lines
// appended to the shown console, eight lines an event-loop turn as an exchange brings them.
//  - memory: the growth of the resident set from the end of the first ring's worth of lines (when the
//    console has started trimming) to the end (target at most 1 MB);
//  - time: cost per line against a bare wxTextCtrl of the same style given the same lines with the same
//    calls (the turn's text converted from Windows-1252, one styled append, one scroll to the end), with
//    nothing kept beside it and nothing trimmed (target at most 1.3 times).
// For comparison it also prints the cost per line of the hidden console, and of the bare control making the
// calls the console used to make on every line.
#include "BenchLine.h"
#include "CConsole.h"
#include "ConsoleOwner.h"
#include "OwnDisplay.h"
#include "TextConv.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kLines = 1000000;
constexpr int kLinesPerTurn = 8;
constexpr long kPerLineCallLines = 20000;
constexpr double kGrowthTargetMb = 1.0;
constexpr double kCostRatioTarget = 1.3;

class Owner : public ConsoleOwner {
public:
    void ShowConsole(bool show) override { console->Show(show); }
    CConsole* console = nullptr;
};

// The lines of a measurement cycle, as the reader session writes them (Windows-1252, degree sign 0xB0).
std::vector<std::string> CycleLines() {
    std::string block = "RX << A4C120y";
    for (int i = 0; i < 32; ++i)
        block += "7C7D7E7F";
    return {"Tag Read Adr 5C\n",
            "TX >> S4C125C3Fn\n",
            block + "\n",
            "TX >> S1c31030001\n",
            "RX << A1c3103\n",
            "Temperature 25.06\xB0"
            "C\n",
            "TX >> SF00000\n",
            "RX << AF0000\n"};
}

double RssMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// Lets the event loop run what this turn posted, and the display draw it.
void EndTurn() {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
}

// Appends `count` lines in turns through append(line) and returns the seconds taken; at the first ring's
// worth (and once trimming has begun) calls atRing once.
double AppendLines(long first, long count, const std::function<void(const char*)>& append,
                   const std::function<void()>& atRing = {}, long ringLines = 0) {
    static const std::vector<std::string> cycle = CycleLines();
    const Clock::time_point start = Clock::now();
    for (long line = first; line < first + count;) {
        for (int i = 0; i < kLinesPerTurn && line < first + count; ++i, ++line)
            append(cycle[static_cast<size_t>(line) % cycle.size()].c_str());
        EndTurn();
        if (atRing && line == ringLines)
            atRing();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

wxTextCtrl* BareControl(wxFrame*& frame) {
    frame = new wxFrame(nullptr, wxID_ANY, "bare text control", wxDefaultPosition, wxSize(500, 300));
    auto* text = new wxTextCtrl(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxVSCROLL);
    wxTextAttr style;
    style.SetTextColour(*wxBLUE);
    style.SetFont(wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    text->SetDefaultStyle(style);
    frame->Show(true);
    return text;
}

void Settle(int ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        wxTheApp->Yield(true);
        ::usleep(1000);
    }
}

} // namespace

int main(int argc, char** argv) {
    OwnDisplay display;
    if (!display.Started()) {
        std::printf("bench_console: Xvfb did not start\n");
        return 1;
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::printf("bench_console: no display\n");
        return 1;
    }
    PrintLoadAverage("bench_console");

    // The shown console over the whole million lines.
    Owner owner;
    auto* console = new CConsole(nullptr, &owner);
    owner.console = console;
    console->Show(true);
    Settle(200);
    const long ringLines = static_cast<long>(console->Lines().Limit() + console->Lines().ChunkLines());
    double rssAtRing = 0;
    const double rssBefore = RssMb();
    const double consoleSeconds = AppendLines(
        0, kLines, [console](const char* line) { console->Append(line); },
        [&rssAtRing] { rssAtRing = RssMb(); }, ringLines);
    const double rssAtEnd = RssMb();
    const bool kept = console->IsViewCurrent() && console->Lines().Size() <= console->Lines().Limit();
    const double consoleUs = consoleSeconds / kLines * 1e6;

    // The hidden console: lines go only into its ring.
    console->Hide();
    const double hiddenSeconds =
        AppendLines(0, kLines, [console](const char* line) { console->Append(line); });
    console->Destroy();
    Settle(50);

    // The bare control with the same calls: one converted, styled append and one scroll a turn.
    wxFrame* frame = nullptr;
    wxTextCtrl* text = BareControl(frame);
    Settle(200);
    std::string turn;
    const double bareSeconds = AppendLines(0, kLines, [&turn, text](const char* line) {
        turn += line;
        if (turn.size() > 0 && std::count(turn.begin(), turn.end(), '\n') == kLinesPerTurn) {
            text->AppendText(FromAnsi(turn));
            text->ShowPosition(text->GetLastPosition());
            text->ScrollLines(-1);
            turn.clear();
        }
    });
    frame->Destroy();
    Settle(50);
    const double bareUs = bareSeconds / kLines * 1e6;

    // The bare control making the calls the console used to make on every line.
    text = BareControl(frame);
    Settle(200);
    const double perLineSeconds = AppendLines(0, kPerLineCallLines, [text](const char* line) {
        text->AppendText(FromAnsi(line));
        text->ShowPosition(text->GetLastPosition());
        text->ScrollLines(-1);
    });
    frame->Destroy();
    Settle(50);

    const double growth = rssAtEnd - rssAtRing;
    std::printf(
        "console, %ld lines shown, %d a turn: %.2f us a line (hidden: %.2f us), RSS %.1f MB at start, "
        "%.1f MB after the first %ld lines, %.1f MB at the end: growth %.2f MB (target <= %.1f) %s\n",
        kLines, kLinesPerTurn, consoleUs, hiddenSeconds / kLines * 1e6, rssBefore, rssAtRing, ringLines,
        rssAtEnd, growth, kGrowthTargetMb, growth <= kGrowthTargetMb ? "OK" : "MISSED");
    std::printf(
        "bare wxTextCtrl, the same lines and calls a turn, nothing trimmed: %.2f us a line; console / "
        "bare %.2f (target <= %.1f) %s\n",
        bareUs, consoleUs / bareUs, kCostRatioTarget,
        consoleUs / bareUs <= kCostRatioTarget ? "OK" : "MISSED");
    std::printf("bare wxTextCtrl, append and scroll on every line (the console's former calls), %ld lines: "
                "%.2f us a line\n",
                kPerLineCallLines, perLineSeconds / kPerLineCallLines * 1e6);
    if (!kept)
        std::printf("bench_console: the console's view or ring is not what it should be\n");
    PrintLoadAverage("bench_console");
    PrintBenchLine("console_rss_growth_after_ring", growth, "MB", "<=", kGrowthTargetMb);
    PrintBenchLine("console_per_line_vs_bare_text", consoleUs / bareUs, "ratio", "<=", kCostRatioTarget);
    wxEntryCleanup();
    return kept ? 0 : 1;
}
