/*
 * Owns one reader connection from connecting to letting go, and turns what goes wrong on it into
 * messages and exit codes. Connect tries the named port or scans, and the port that answered is
 * kept for later messages. The reader gets the session as its console sink, and Append routes that
 * text by the console mode. The Fail methods end an operation with an exit code, while the Tell
 * methods just report, so that a series can go on.
 */
#include "Session.h"

#include "ConnectProblem.h"
#include "ExitCode.h"
#include "Interrupt.h"
#include "ReaderConnection.h"
#include "ShownText.h"
#include "dravlink.h"

#include <cstdio>

namespace {

constexpr int kFirstScannedPort = 1;
constexpr int kLastScannedPort = 9;

} // namespace

std::string LinkStatusText() {
    char text[sizeof errtxt] = {};
    errTxt(text);
    return text;
}

Session::Session(Output& output, ConsoleMode consoleMode)
    : m_output(output), m_consoleMode(consoleMode), m_reader(std::make_unique<CReader>(this)) {
    // Registered for the time the reader is in use; LetGo takes it out again before the reader is
    // destroyed, or the interrupt code would be left with a dangling pointer.
    AddInterruptTarget(m_reader.get());
}

Session::~Session() {
    // Done in the destructor's body, while the object is still a whole Session, so that console
    // text from disconnecting can still reach Append.
    LetGo();
}

void Session::LetGo() {
    if (m_letGo) {
        return;
    }
    // Set first, so that the destructor's call after an early LetGo does nothing.
    m_letGo = true;
    // Field off ("1000") and link closed, whatever ended the run; after a signal with one short try each,
    // as the user is waiting.
    if (Interrupted()) {
        m_reader->SayGoodbyeQuickly();
    } else {
        m_reader->Disconnect();
    }
    RemoveInterruptTarget(m_reader.get());
}

void Session::Append(const char* text) {
    if (m_consoleMode == ConsoleMode::Off) {
        return;
    }
    std::string line = TextFromWindows1252(text);
    // The conversion leaves bare line feeds, so dropping one character takes off the whole line
    // end.
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    if (m_consoleMode == ConsoleMode::Stderr) {
        m_output.EndProgress();
        std::fprintf(stderr, "%s%s\n", m_lineTitle.c_str(), line.c_str());
        return;
    }
    if (m_lines) {
        m_lines(line);
        return;
    }
    m_output.Record("console", {{"text", line}}, line);
}

bool Session::ScanOne(const std::string& port) {
    // As the connect dialog connects: COM names by the scan, any other name as the library takes it.
    const bool found = ConnectReader(*m_reader, port).found;
    if (found) {
        m_port = port;
    }
    return found;
}

int Session::Connect(const std::string& port) {
    // Set before the first try, so that the console lines of connecting carry the port too.
    if (m_namePort) {
        m_lineTitle = port + ": ";
    }
    if (!port.empty()) {
        if (ScanOne(port)) {
            return kExitOk;
        }
        ConnectProblem problem = m_reader->LastProblem();
        problem.port = port;
        std::string message = DescribeConnectProblem(problem);
        // An empty description leaves just the plain fact that no reader was found there.
        if (message.empty()) {
            message = "no TORVEXA reader on " + port;
        }
        nlohmann::json details = {{"port", port}, {"status", problem.status}};
        if (!problem.systemReason.empty()) {
            details["reason"] = problem.systemReason;
        }
        return m_output.Fail(kExitNoReader, message, details);
    }
    for (int number = kFirstScannedPort; number <= kLastScannedPort; ++number) {
        // Asked before each port, so that a signal stops the scan before the next one is opened
        // and the run ends with the interrupt's exit code.
        if (Interrupted()) {
            m_output.EndProgress();
            return InterruptExitCode();
        }
        const std::string name = "COM" + std::to_string(number);
        m_output.Progress("Scanning " + name + "...");
        if (ScanOne(name)) {
            m_output.EndProgress();
            return kExitOk;
        }
    }
    return m_output.Fail(kExitNoReader, "no reader found on COM1 to COM9");
}

std::string Session::readerName() {
    char name[CReader::kBufferSize];
    m_reader->GetReaderName(name);
    return name;
}

// The order of the tests matters: a lost link comes first, as it says nothing about the tag, and a
// malformed answer comes before the test for status 0, which would otherwise report it as a
// missing tag.
int Session::FailTagOperation(const std::string& failedStep, int linkStatus,
                              const std::string& failedStatusText, bool answerMalformed) {
    // A status text may carry what the reader answered.
    const std::string what = NameControlBytes(failedStep);
    const std::string statusText = NameControlBytes(failedStatusText);
    // A reader that is gone says nothing about a tag.
    if (m_reader->IsLinkLost()) {
        return FailReaderLost(what);
    }
    // The frame was whole, but what it held was not the answer asked for: the reader is at fault.
    if (answerMalformed) {
        return m_output.Fail(kExitReaderError,
                             what + ": reader error: its answer did not hold the data asked for",
                             {{"port", m_port}});
    }
    // The reader answered the last try, but without the tag's result: no tag in the field.
    if (linkStatus == 0) {
        return m_output.Fail(kExitNoTag, what + ": no tag answered", {{"port", m_port}});
    }
    return m_output.Fail(kExitReaderError,
                         what + ": reader error " + std::to_string(linkStatus) + " " + statusText,
                         {{"port", m_port}, {"status", linkStatus}, {"status_text", statusText}});
}

nlohmann::json Session::LostDetails() {
    nlohmann::json details = {{"port", m_port}, {"status", m_reader->LastProblem().status}};
    if (const std::string reason = NameControlBytes(m_reader->LastReason()); !reason.empty()) {
        details["reason"] = reason;
    }
    return details;
}

// "reader lost on COM3 (No such file or directory: /dev/serial/by-id/...)"
std::string Session::LostText() {
    const std::string reason = NameControlBytes(m_reader->LastReason());
    return "reader lost on " + m_port + (reason.empty() ? std::string() : " (" + reason + ")");
}

void Session::Tell(const char* event, nlohmann::json fields, const std::string& text) {
    if (m_output.json()) {
        m_output.Record(event, std::move(fields), text);
        return;
    }
    // The progress line is ended first, or this message would run on behind it.
    m_output.EndProgress();
    std::fprintf(stderr, "tempmon-cli: %s\n", text.c_str());
    std::fflush(stderr);
}

int Session::FailReaderLost(const std::string& what) {
    const nlohmann::json details = LostDetails();
    const std::string text = what + ": " + LostText();
    // With JSON two records come out: this one for the event, then the "error" record from Fail
    // with the same details.
    if (m_output.json()) {
        m_output.Record("reader_lost", details, text);
    }
    return m_output.Fail(kExitNoReader, text, details);
}

void Session::TellReaderLost(int retryMs) {
    char every[32];
    // %g leaves out needless zeros: 3000 ms reads 3 and 2500 ms reads 2.5.
    std::snprintf(every, sizeof every, "%g", retryMs / 1000.0);
    nlohmann::json details = LostDetails();
    details["retry_ms"] = retryMs;
    Tell("reader_lost", details, LostText() + "; reopening it every " + every + " s");
}

void Session::TellRetries() {
    // The callback keeps a bare this pointer; the session owns the reader it is set on. Status and
    // malformed flag are read from the reader when it runs, so it has to be called before the next
    // exchange changes them.
    m_reader->SetTryFailed([this](const char* command, int attempt, int tries) {
        const CReader& reader = *m_reader;
        const int status = reader.LinkStatus();
        if (reader.IsLinkLost() || (status == DRAVLINK_OK && !reader.AnswerMalformed())) {
            return; // a lost reader is told as such; a proper answer is no news
        }
        std::string why;
        // Silence is tested ahead of a malformed answer, under both timeout codes of the library.
        // The time is cut to whole seconds, so 2500 ms would read 2 s.
        if (status == DRAVLINK_TIMEOUT || status == DRAVLINK_TIMEOUT_ALIAS) {
            why = "no answer from the reader in " + std::to_string(CReader::kReceiveTimeoutMs / 1000) + " s";
        } else if (reader.AnswerMalformed()) {
            why = "the reader's answer did not hold the data asked for";
        } else {
            why = "reader error " + std::to_string(status) + " " + LinkStatusText();
        }
        const std::string shown = NameControlBytes(command);
        Tell("retry",
             {{"port", m_port},
              {"command", shown},
              {"try", attempt},
              {"tries", tries},
              {"status", status},
              {"status_text", LinkStatusText()}},
             why + " to " + shown + " on " + m_port + " (try " + std::to_string(attempt) + " of " +
                 std::to_string(tries) + "); trying again");
    });
}

void Session::TellReaderBack() {
    Tell("reader_back", {{"port", m_port}, {"reader", readerName()}}, "reader back on " + m_port);
}
