#pragma once

// Receiver of the reader session's trace lines. Each text is one whole line in the program's 8-bit code
// page and carries its own "\n"; the receiver converts it for display.
class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    virtual void Append(const char* text) = 0;
};
