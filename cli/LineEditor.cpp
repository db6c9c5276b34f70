#include "LineEditor.h"

#include <histedit.h>

#include <cerrno>
#include <climits>
#include <cwchar>

#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kHistoryLines = 500;
// How often a wait for a key looks whether to stop: a signal that comes just before the wait began
// interrupts nothing.
constexpr int kStopCheckMs = 50;

} // namespace

struct LineEditor::Parts {
    EditLine* editor = nullptr;
    History* history = nullptr;
    HistEvent event{};
    std::string prompt;
    std::function<bool()> stop;
    int in = -1;

    static Parts& Of(EditLine* editor) {
        void* data = nullptr;
        el_get(editor, EL_CLIENTDATA, &data);
        return *static_cast<Parts*>(data);
    }
    static const char* Prompt(EditLine* editor) { return Of(editor).prompt.c_str(); }

    // One character for the editor: 1, 0 at the end of input, -1 to end the line (stop, or the terminal
    // failed). Bytes are decoded as the locale says; one that is no character stands for itself.
    static int ReadCharacter(EditLine* editor, wchar_t* character) {
        Parts& parts = Of(editor);
        std::mbstate_t state{};
        for (;;) {
            if (parts.stop()) {
                return -1;
            }
            pollfd ready{parts.in, POLLIN, 0};
            const int polled = ::poll(&ready, 1, kStopCheckMs);
            if (polled == 0 || (polled < 0 && errno == EINTR)) {
                continue;
            }
            char byte = 0;
            const ssize_t got = polled < 0 ? -1 : ::read(parts.in, &byte, 1);
            if (got == 0) {
                return 0;
            }
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    continue;
                }
                return -1;
            }
            const size_t used = std::mbrtowc(character, &byte, 1, &state);
            if (used == static_cast<size_t>(-2)) {
                continue; // more bytes of the character to come
            }
            if (used == static_cast<size_t>(-1)) {
                *character = static_cast<unsigned char>(byte);
            }
            return 1;
        }
    }
};

LineEditor::LineEditor(const char* program, std::FILE* in, std::FILE* out, std::function<bool()> stop)
    : m_parts(std::make_unique<Parts>()) {
    Parts& parts = *m_parts;
    parts.stop = std::move(stop);
    parts.in = ::fileno(in);
    parts.history = history_init();
    history(parts.history, &parts.event, H_SETSIZE, kHistoryLines);
    history(parts.history, &parts.event, H_SETUNIQUE, 1);
    parts.editor = el_init(program, in, out, stderr);
    el_set(parts.editor, EL_CLIENTDATA, &parts);
    el_set(parts.editor, EL_PROMPT, &Parts::Prompt);
    el_set(parts.editor, EL_EDITOR, "emacs");
    el_set(parts.editor, EL_HIST, history, parts.history);
    // libedit's own handlers would pass a signal on to the whole process group; the program's handler
    // ends the run, and the keys are read here, so that a signal at any moment ends the line.
    el_set(parts.editor, EL_SIGNAL, 0);
    el_set(parts.editor, EL_GETCFN, &Parts::ReadCharacter);
    el_source(parts.editor, nullptr);
}

LineEditor::~LineEditor() {
    el_end(m_parts->editor); // gives the terminal its modes back
    history_end(m_parts->history);
}

std::optional<std::string> LineEditor::Read(const std::string& prompt) {
    m_parts->prompt = prompt;
    int count = 0;
    const char* line = el_gets(m_parts->editor, &count);
    if (line == nullptr || count <= 0) {
        return std::nullopt;
    }
    std::string text(line, static_cast<size_t>(count));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

void LineEditor::Remember(const std::string& line) {
    history(m_parts->history, &m_parts->event, H_ENTER, line.c_str());
}
