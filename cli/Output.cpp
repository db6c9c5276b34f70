#include "Output.h"

#include "ExitCode.h"
#include "IsoTime.h"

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
    // The characters of 0x80 to 0x9F (0 where the code page leaves a byte undefined).
    static const char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    out.reserve(text.size());
    for (unsigned char byte : text) {
        if (byte == '\r') {
            continue;
        }
        char32_t c = byte;
        if (byte >= 0x80 && byte < 0xA0) {
            c = kHigh[byte - 0x80] != 0 ? kHigh[byte - 0x80] : U'\uFFFD';
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
