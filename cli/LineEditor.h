#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Lines typed at a terminal, with line editing and a history the up arrow recalls (libedit, emacs keys,
// the user's ~/.editrc). The process's own signal handlers stay in charge: once stop() says so, the line
// being typed ends.
class LineEditor {
public:
    // in must be a terminal; the prompt and the edited line are shown on out.
    LineEditor(const char* program, std::FILE* in, std::FILE* out, std::function<bool()> stop);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // The next line without its line end; none at the end of input (Ctrl-D on an empty line), once stop()
    // is true, or when the terminal cannot be read.
    std::optional<std::string> Read(const std::string& prompt);
    // Adds the line to the history (a line like the one before it once).
    void Remember(const std::string& line);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
