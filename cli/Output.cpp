#include "Output.h"

#include "ExitCode.h"
#include "IsoTime.h"
#include "ShownText.h"

#include <cstdlib>
#include <ctime>

#include <unistd.h>

Output::Output(bool json, std::FILE* out, std::FILE* err)
    : m_json(json), m_out(out), m_err(err), m_progressTerminal(::isatty(::fileno(err)) == 1) {}

void Output::WriteJson(const char* event, nlohmann::json fields) {
    nlohmann::json record = {{"event", event}, {"time", IsoTime::Local(std::time(nullptr))}};
    record.update(fields);
    // Replacement instead of an exception: a reader may answer bytes that are no UTF-8.
    std::fprintf(m_out, "%s\n",
                 record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    std::fflush(m_out);
}

void Output::Record(const char* event, nlohmann::json fields, const std::string& text) {
    EndProgress();
    if (m_json) {
        WriteJson(event, std::move(fields));
        return;
    }
    std::fprintf(m_out, "%s\n", text.c_str());
    std::fflush(m_out);
}

void Output::Block(const char* event, nlohmann::json fields, const std::string& text) {
    EndProgress();
    if (m_json) {
        WriteJson(event, std::move(fields));
        return;
    }
    std::fputs(text.c_str(), m_out);
    if (!text.empty() && text.back() != '\n') {
        std::fputc('\n', m_out);
    }
    std::fflush(m_out);
}

void Output::Notice(const char* event, nlohmann::json fields, const std::string& text) {
    EndProgress();
    std::fprintf(m_err, "tempmon-cli: %s\n", text.c_str());
    std::fflush(m_err);
    if (m_json) {
        WriteJson(event, std::move(fields));
    }
}

void Output::Progress(const std::string& text) {
    if (!m_progressTerminal) {
        return;
    }
    // One line that each step overwrites.
    std::fprintf(m_err, "\r\033[K%s", text.c_str());
    std::fflush(m_err);
    m_progressShown = true;
}

void Output::EndProgress() {
    if (m_progressShown) {
        std::fputs("\r\033[K", m_err);
        std::fflush(m_err);
        m_progressShown = false;
    }
}

int Output::Fail(int exitCode, const std::string& message, nlohmann::json details) {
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

void Output::Hold() {
    if (m_released != nullptr) {
        return;
    }
    std::FILE* memory = ::open_memstream(&m_held, &m_heldSize);
    if (memory == nullptr) {
        return; // then the results go out as they come, as without holding
    }
    m_released = m_out;
    m_out = memory;
}

bool Output::Release() {
    if (m_released == nullptr) {
        return true;
    }
    const bool held = std::fclose(m_out) == 0;
    m_out = m_released;
    m_released = nullptr;
    const bool written = std::fwrite(m_held, 1, m_heldSize, m_out) == m_heldSize && std::fflush(m_out) == 0;
    std::free(m_held);
    m_held = nullptr;
    m_heldSize = 0;
    return held && written;
}

std::string TextFromWindows1252(const std::string& text) {
    std::string bare;
    bare.reserve(text.size());
    for (const char c : text) {
        if (c != '\r') {
            bare += c;
        }
    }
    return Utf8FromWindows1252(bare);
}
