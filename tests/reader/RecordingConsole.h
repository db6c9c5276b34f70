#pragma once

#include "ConsoleSink.h"

#include <functional>
#include <string>
#include <vector>

// Keeps every console line the session writes; onAppend lets a test look at the world at that moment.
class RecordingConsole : public ConsoleSink {
public:
    void Append(const char* text) override {
        lines.emplace_back(text);
        if (onAppend)
            onAppend(lines.back());
    }

    std::vector<std::string> lines;
    std::function<void(const std::string&)> onAppend;
};
