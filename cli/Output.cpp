/*
 * Sends results to one stream, as JSON lines or plain text, and messages and progress to another.
 * Reader threads share one object, so its calls lock a mutex; it is recursive because they call
 * each other while holding it. The first write error is remembered, silences later results, and is
 * turned into an exit code by Close. Between Hold and Release, results collect in memory while
 * messages still appear at once.
 */
#include "Output.h"

#include "ExitCode.h"
#include "Interrupt.h"
#include "IsoTime.h"
#include "ShownText.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

Output::Output(bool json, std::FILE* out, std::FILE* err)
    : m_json(json), m_out(out), m_err(err), m_progressTerminal(::isatty(::fileno(err)) == 1) {}

// Takes no lock itself, like Write: the callers here already hold it. The current time is only a
// default, because a "time" among the fields replaces it in update().
void Output::WriteJson(const char* event, nlohmann::json fields) {
    nlohmann::json record = {{"event", event}, {"time", IsoTime::Local(std::time(nullptr))}};
    record.update(fields);
    // Replacement instead of an exception: a reader may answer bytes that are no UTF-8.
    Write(record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

void Output::Write(const std::string& text) {
    if (m_writeError != 0) {
        return; // after the first failure nothing more: the output would have a hole
    }
    // Cleared first so that an older error is not reported as this one; EIO stands in when the
    // failure sets none. Flushing each time shows the line at once and finds a failure at the
    // write that caused it.
    errno = 0;
    if (std::fputs(text.c_str(), m_out) == EOF || std::fflush(m_out) != 0) {
        m_writeError = errno != 0 ? errno : EIO;
    }
}

void Output::SetWriteFailed(int error) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The first error is the cause, so later ones do not replace it.
    if (m_writeError == 0) {
        m_writeError = error;
    }
}

int Output::Close() {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_out == nullptr) {
        return kExitOk;
    }
    // Each write was checked where it was made; what is left is what the buffer still holds.
    errno = 0;
    // errno is saved after each call because fclose may overwrite it. The close error counts only
    // if the flush succeeded.
    const bool flushed = std::fflush(m_out) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(m_out) == 0;
    const int closeError = errno;
    m_out = nullptr;
    if (!flushed) {
        SetWriteFailed(flushError != 0 ? flushError : EIO);
    } else if (!closed) {
        SetWriteFailed(closeError != 0 ? closeError : EIO);
    }
    if (m_writeError == 0) {
        return kExitOk;
    }
    if (m_writeError == EPIPE) {
        return kExitSignalBase + SIGPIPE; // the reader of the pipe is gone, as `| head` does: no message
    }
    EndProgress();
    if (m_writeError == EBADF) {
        std::fputs("tempmon-cli: cannot write the results: standard output is closed\n", m_err);
    } else {
        std::fprintf(m_err, "tempmon-cli: cannot write the results to standard output: %s\n",
                     std::strerror(m_writeError));
    }
    std::fflush(m_err);
    return kExitFailure;
}

void Output::Record(const char* event, nlohmann::json fields, const std::string& text) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EndProgress();
    if (m_json) {
        WriteJson(event, std::move(fields));
        return;
    }
    Write(text + "\n");
}

void Output::Block(const char* event, nlohmann::json fields, const std::string& text) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EndProgress();
    if (m_json) {
        WriteJson(event, std::move(fields));
        return;
    }
    // Adds a line end only where one is missing: "a" becomes "a\n", "a\n" stays as it is, and an
    // empty text writes nothing.
    Write(!text.empty() && text.back() != '\n' ? text + "\n" : text);
}

// The text goes to the message stream in both modes; JSON mode also puts a record among the
// results.
void Output::Notice(const char* event, nlohmann::json fields, const std::string& text) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EndProgress();
    std::fprintf(m_err, "tempmon-cli: %s\n", text.c_str());
    std::fflush(m_err);
    if (m_json) {
        WriteJson(event, std::move(fields));
    }
}

void Output::Warning(const std::string& text) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EndProgress();
    std::fprintf(m_err, "tempmon-cli: %s\n", text.c_str());
    std::fflush(m_err);
}

void Output::Progress(const std::string& text) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Without a terminal the control sequences would only clutter a log. The sequence below
    // returns to the first column and clears the line, so a shorter text leaves no tail of a
    // longer one.
    if (!m_progressTerminal) {
        return;
    }
    // One line that each step overwrites.
    std::fprintf(m_err, "\r\033[K%s", text.c_str());
    std::fflush(m_err);
    m_progressShown = true;
}

// Called before other output so that it does not land behind a half-shown progress text; it does
// nothing when none is shown.
void Output::EndProgress() {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_progressShown) {
        std::fputs("\r\033[K", m_err);
        std::fflush(m_err);
        m_progressShown = false;
    }
}

// Returns the given exit code unchanged, so a caller can report and return in one statement.
int Output::Fail(int exitCode, const std::string& message, nlohmann::json details) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EndProgress();
    std::fprintf(m_err, "tempmon-cli: %s\n", message.c_str());
    std::fflush(m_err);
    if (m_json) {
        details["exit_code"] = exitCode;
        details["message"] = message;
        WriteJson("error", std::move(details));
    }
    return exitCode;
}

// A non-null m_released marks the holding state and keeps the real stream, so a second call
// changes nothing.
void Output::Hold() {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_released != nullptr) {
        return;
    }
#ifdef _WIN32
    std::FILE* memory = nullptr; // the C runtime has no memory streams
#else
    std::FILE* memory = ::open_memstream(&m_held, &m_heldSize);
#endif
    if (memory == nullptr) {
        return; // then the results go out as they come, as without holding
    }
    m_released = m_out;
    m_out = memory;
}

bool Output::Release() {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_released == nullptr) {
        return true;
    }
    // Closing the memory stream is what makes m_held and m_heldSize final, so it must come before
    // they are written out.
    const bool held = std::fclose(m_out) == 0;
    m_out = m_released;
    m_released = nullptr;
    if (!held) {
        SetWriteFailed(ENOMEM);
    }
    // After an earlier error the held text is dropped, not written behind a gap.
    if (m_writeError == 0) {
        errno = 0;
        if (std::fwrite(m_held, 1, m_heldSize, m_out) != m_heldSize || std::fflush(m_out) != 0) {
            SetWriteFailed(errno != 0 ? errno : EIO);
        }
    }
    // The buffer of open_memstream belongs to the caller and outlives the stream, so it is freed
    // here in either case.
    std::free(m_held);
    m_held = nullptr;
    m_heldSize = 0;
    return m_writeError == 0;
}

void Output::SuppressProgress() {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EndProgress();
    // Progress then returns early. With several readers, their countdowns would overwrite each
    // other on the one line.
    m_progressTerminal = false;
}

std::string TextFromWindows1252(const std::string& text) {
    std::string bare;
    bare.reserve(text.size());
    // Carriage returns go first, so "a\r\nb" becomes "a\nb" before the conversion to UTF-8.
    for (const char c : text) {
        if (c != '\r') {
            bare += c;
        }
    }
    return Utf8FromWindows1252(bare);
}
