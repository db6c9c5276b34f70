#pragma once

class FilePrompts;

// The window that owns the reader console and decides whether it is shown; the console's close box
// asks its owner to hide it, so the owner's menu item and tool stay in step.
class ConsoleOwner {
public:
    virtual ~ConsoleOwner() = default;
    virtual void ShowConsole(bool show) = 0;
    // Where Save Console asks for its file and tells what went wrong; null: the toolkit's dialogs.
    virtual FilePrompts* ConsolePrompts() { return nullptr; }
};
