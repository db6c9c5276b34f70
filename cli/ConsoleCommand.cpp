// "console": the reader's console lines of a session, with the commands given as arguments, or typed at
// a prompt when standard input is a terminal.
#include "Commands.h"

#include "ExitCode.h"
#include "Interrupt.h"
#include "OutputFile.h"
#include "OutputFileParts.h"
#include "Session.h"
#include "ShownText.h"
#ifndef _WIN32
#include "LineEditor.h"
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// "2026-03-02T09:05:00.123+01:00" for the log, "09:05:00.123" on the terminal: local time, to the
// millisecond, as the lines came.
std::string Stamp(std::chrono::system_clock::time_point when, bool withDate) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const long millis = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::strftime(text, sizeof text, withDate ? "%Y-%m-%dT%H:%M:%S" : "%H:%M:%S", &local);
    std::string stamp = text;
    std::snprintf(text, sizeof text, ".%03ld", millis < 0 ? 0 : millis);
    stamp += text;
    if (withDate) {
        char zone[8];
        std::strftime(zone, sizeof zone, "%z", &local); // "+0100"
        const std::string offset = zone;
        stamp += offset.size() == 5 ? offset.substr(0, 3) + ":" + offset.substr(3) : "Z";
    }
    return stamp;
}

// The session's console lines, each with its time, appended to a regular file: a log grows over the
// sessions it keeps. A write that fails is said once; the run then ends with exit 1.
class ConsoleLog {
public:
    ~ConsoleLog() {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }

    // An empty text when the file can be written, else why not.
    std::string Open(const std::string& path) {
        m_path = path;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            return "Cannot write " + path + ": it is " + OutputFileParts::KindOf(info.st_mode) +
                   ", not a regular file";
        }
        m_file = std::fopen(path.c_str(), "ab");
        if (m_file == nullptr) {
            return WriteFailure(path, errno).Message();
        }
        return std::string();
    }

    void Write(std::chrono::system_clock::time_point when, const std::string& line) {
        if (m_file == nullptr || m_failed) {
            return;
        }
        const std::string text = Stamp(when, true) + " " + line + "\n";
        errno = 0;
        if (std::fputs(text.c_str(), m_file) == EOF || std::fflush(m_file) != 0) {
            m_failed = true;
            const std::string why = WriteFailure(m_path, errno != 0 ? errno : EIO).Message();
            std::fprintf(stderr, "tempmon-cli: %s; the session goes on without its log\n", why.c_str());
            std::fflush(stderr);
        }
    }

    bool Failed() const { return m_failed; }

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
};

// A reader that refuses a command answers NAK alone, which the link hands on as the answer "N".
bool Refused(const CReader::ExchangeResult& result) {
    return result.status == 0 && result.answer == "N";
}

// Sends one command; kExitOk when the reader answered it, else the code after saying why.
int Send(Session& session, Output& output, const std::string& command, bool& sentAny) {
    CReader& reader = session.reader();
    sentAny = true;
    const CReader::ExchangeResult result = reader.Exchange(command);
    if (reader.LinkStatus() != 0) {
        return session.FailTagOperation(command, reader.LinkStatus(), LinkStatusText());
    }
    if (Refused(result)) {
        return output.Fail(kExitReaderError,
                           NameControlBytes(command) + ": the reader refused the command (NAK)",
                           {{"port", session.port()}, {"command", command}});
    }
    return kExitOk;
}

#ifndef _WIN32
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsQuit(const std::string& line) {
    return line == "quit" || line == "exit";
}

// Commands typed at the prompt, until Ctrl-D, "quit" or a signal. A command that fails is said and the
// session goes on; it ends with the code of its first failure, and at once when the reader is lost.
int Interact(Session& session, Output& output, bool& sentAny) {
    std::FILE* shown = ::isatty(STDOUT_FILENO) == 1 ? stdout : stderr;
    LineEditor editor("tempmon-cli", stdin, shown, [] { return Interrupted(); });
    std::fprintf(stderr, "Type a reader command (e.g. 4C16n) and Enter; the up arrow recalls one, Ctrl-D "
                         "ends.\n");
    std::fflush(stderr);
    const std::string prompt = session.port() + "> ";
    int code = kExitOk;
    while (!Interrupted() && !output.Failed()) {
        const std::optional<std::string> line = editor.Read(prompt);
        if (!line) {
            if (!Interrupted()) {
                std::fputs("\n", shown); // the prompt's line ends before the goodbye lines
                std::fflush(shown);
            }
            break;
        }
        const std::string command = Trimmed(*line);
        if (command.empty()) {
            continue;
        }
        editor.Remember(command);
        if (IsQuit(command)) {
            break;
        }
        const int sent = Send(session, output, command, sentAny);
        if (sent != kExitOk && session.reader().IsLinkLost()) {
            return sent;
        }
        if (code == kExitOk) {
            code = sent;
        }
    }
    if (Interrupted()) {
        return InterruptExitCode();
    }
    return output.Failed() ? kExitFailure : code;
}
#endif

} // namespace

int RunConsole(const GlobalOptions& options, const ConsoleOptions& console, Output& output) {
    ConsoleLog log;
    if (!console.logPath.empty()) {
        if (const std::string refused = log.Open(console.logPath); !refused.empty()) {
            return output.Fail(kExitFailure, refused);
        }
    }
    Session session(output, ConsoleMode::Results);
    session.SetConsoleLines([&](const std::string& line) {
        const auto now = std::chrono::system_clock::now();
        log.Write(now, line);
        output.Record("console", {{"text", line}},
                      console.interactive ? Stamp(now, false) + " " + line : line);
    });
    bool sentAny = false;
    const int code = [&]() -> int {
        if (const int connected = session.Connect(options.port); connected != kExitOk) {
            return connected;
        }
#ifndef _WIN32
        if (console.interactive) {
            return Interact(session, output, sentAny);
        }
#endif
        for (const std::string& command : console.commands) {
            if (Interrupted()) {
                return InterruptExitCode();
            }
            if (output.Failed()) {
                return kExitFailure;
            }
            if (const int sent = Send(session, output, command, sentAny); sent != kExitOk) {
                return sent;
            }
        }
        return Interrupted() ? InterruptExitCode() : kExitOk;
    }();
    // The commands may have switched the field on, unknown to the session: off it goes before the
    // goodbye, as every tag operation ends (after a signal the session's quick goodbye does it).
    if (sentAny && !Interrupted() && !session.reader().IsLinkLost()) {
        session.reader().RfOff();
    }
    session.LetGo(); // the goodbye lines go into the log too
    return code == kExitOk && log.Failed() ? kExitFailure : code;
}
