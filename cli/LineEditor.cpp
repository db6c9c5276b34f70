#include "LineEditor.h"

#include <histedit.h>

#include <cstring>

namespace {

constexpr int kHistoryLines = 500;

} // namespace

struct LineEditor::Parts {
    EditLine* editor = nullptr;
    History* history = nullptr;
    HistEvent event{};
    std::string prompt;

    static const char* Prompt(EditLine* editor) {
        void* data = nullptr;
        el_get(editor, EL_CLIENTDATA, &data);
        return static_cast<Parts*>(data)->prompt.c_str();
    }
};

LineEditor::LineEditor(const char* program, std::FILE* in, std::FILE* out)
    : m_parts(std::make_unique<Parts>()) {
    Parts& parts = *m_parts;
    parts.history = history_init();
    history(parts.history, &parts.event, H_SETSIZE, kHistoryLines);
    history(parts.history, &parts.event, H_SETUNIQUE, 1);
    parts.editor = el_init(program, in, out, stderr);
    el_set(parts.editor, EL_CLIENTDATA, &parts);
    el_set(parts.editor, EL_PROMPT, &Parts::Prompt);
    el_set(parts.editor, EL_EDITOR, "emacs");
    el_set(parts.editor, EL_HIST, history, parts.history);
    // libedit's own handlers would pass a signal on to the whole process group; the program's handler
    // ends the run, and a read cut short by a signal ends the line.
    el_set(parts.editor, EL_SIGNAL, 0);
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
