// Windows: no program can list which other programs hold a serial port (that needs a kernel handle
// search), so a busy port is "in use by another program"; COM names have no links to resolve. The
// system's texts come in the user's language, so an error is known by the text Windows gives for its code.
#include "ConnectProblem.h"

#include <windows.h>

namespace {

// The system's text for a Win32 error as the link library words it (no line end, no final full stop).
std::string SystemText(DWORD code) {
    char text[256] = "";
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    std::string result(text, length);
    while (!result.empty() &&
           (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
    return result;
}

bool Is(const std::string& error, DWORD code) {
    return !error.empty() && error == SystemText(code);
}

} // namespace

std::string DescribeWindowsPortProblem(const std::string& port, const std::string& error) {
    if (Is(error, ERROR_FILE_NOT_FOUND) || Is(error, ERROR_PATH_NOT_FOUND)) {
        return "There is no " + port +
               " on this computer. Is the reader plugged in? Device Manager lists the COM ports under "
               "\"Ports (COM & LPT)\".";
    }
    if (Is(error, ERROR_ACCESS_DENIED) || Is(error, ERROR_SHARING_VIOLATION)) {
        return port + " is in use by another program (a COM port serves one program at a time). Close it, "
                      "then connect again.";
    }
    if (Is(error, ERROR_GEN_FAILURE) || Is(error, ERROR_DEVICE_NOT_CONNECTED) ||
        Is(error, ERROR_BAD_COMMAND)) {
        return "Windows reports " + port +
               " as not working (its adapter unplugged or its driver stopped). Plug the reader in again, or "
               "look at the port in Device Manager.";
    }
    return {};
}

std::vector<std::string> ProcessesHolding(const std::string&, const std::string&) {
    return {};
}
