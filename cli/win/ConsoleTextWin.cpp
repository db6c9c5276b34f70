#include "ConsoleText.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

UINT g_previous = 0; // the console's own page, given back at exit

void GiveBack() {
    std::fflush(stdout);
    std::fflush(stderr);
    SetConsoleOutputCP(g_previous);
}

bool IsConsole(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The C runtime hands a console one byte at a time, and the console decodes each write on its own: "°"
// would show as two replacement marks. A console stream is buffered instead, so that a line goes out whole
// (every writer of the program flushes its lines).
void WriteWholeLines(std::FILE* stream) {
    constexpr size_t kBufferBytes = 64 * 1024;
    std::setvbuf(stream, nullptr, _IOFBF, kBufferBytes);
}

} // namespace

void UseUtf8Console() {
    const bool output = IsConsole(STD_OUTPUT_HANDLE);
    const bool error = IsConsole(STD_ERROR_HANDLE);
    if (!output && !error)
        return;
    if (output)
        WriteWholeLines(stdout);
    if (error)
        WriteWholeLines(stderr);
    const UINT previous = GetConsoleOutputCP();
    if (previous != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0) {
        g_previous = previous;
        std::atexit(GiveBack);
    }
}
