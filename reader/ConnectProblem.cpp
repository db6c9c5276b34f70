/*
 * Turns a failed connection into a sentence or two for the user. Causes are tested in a fixed
 * order and the first match wins: a console, an unknown family, a lost link, the system's error
 * text, a timeout, then whatever reason or status is left. The system's reason arrives as text, so
 * it is split into error and path, and the error is compared with what strerror gives for each
 * code. For a busy device, the non-Windows part walks the process directory to name the programs
 * that hold it.
 */
#include "ConnectProblem.h"

#include "ConsoleDevices.h"
#include "ShownText.h"
#include "dravlink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#ifndef _WIN32 // Windows: ProcessesHolding is in win/ConnectProblemWin.cpp
#include <dirent.h>
#include <fstream>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32

std::vector<std::string> Entries(const std::string& directory) {
    std::vector<std::string> names;
    // A directory that cannot be opened, such as that of a process that has just ended, gives an
    // empty list, so callers simply find nothing there.
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                names.push_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

bool AllDigits(const std::string& text) {
    // An empty text has no wrong character either, so it must be ruled out separately.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}
#endif

std::string Seconds(unsigned milliseconds) {
    // Rounds to the nearest tenth: 1250 ms gives 1300 / 100 = 13, shown as "1.3 s", while 3000 ms
    // gives 30 and is shown as "3 s".
    const unsigned tenths = (milliseconds + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

// The reason's two halves: the system's error text and the path (or address) it concerns.
void SplitReason(const std::string& reason, std::string* error, std::string* where) {
    // Without a separator colon is npos: substr then keeps the whole text as the error, and the
    // path stays empty.
    const size_t colon = reason.find(": ");
    *error = reason.substr(0, colon);
    *where = colon == std::string::npos ? std::string() : reason.substr(colon + 2);
}

bool Is(const std::string& error, int code) {
    // strerror follows the process's locale, so the match needs both texts to be in the same
    // language.
    return error == std::strerror(code);
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        // Three items give "a, b and c", two give "a and b".
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

} // namespace

#ifndef _WIN32
std::vector<std::string> ProcessesHolding(const std::string& path, const std::string& procRoot) {
    // A descriptor's link names the real device, so a by-id path has to be resolved first or it
    // would match nothing.
    const std::string device = CanonicalDevicePath(path);
    std::vector<std::string> holders;
    for (const std::string& pid : Entries(procRoot)) {
        if (!AllDigits(pid)) {
            continue;
        }
        const std::string fdDir = procRoot + "/" + pid + "/fd";
        for (const std::string& fd : Entries(fdDir)) {
            char target[4096];
            // readlink adds no NUL, so the text is built from the length it returns. A descriptor
            // closed since the listing fails here and is skipped.
            const ssize_t length = readlink((fdDir + "/" + fd).c_str(), target, sizeof target - 1);
            if (length <= 0 || std::string(target, static_cast<size_t>(length)) != device) {
                continue;
            }
            std::string name;
            std::getline(std::ifstream(procRoot + "/" + pid + "/comm"), name);
            holders.push_back((name.empty() ? "a program" : name) + " (pid " + pid + ")");
            // One match is enough; going on would list a process again for each further descriptor
            // on the device.
            break;
        }
    }
    return holders;
}
#endif

bool IsSystemConsole(const std::string& name) {
    // A COM name or network address is answered by the first tests, before the console list is
    // read.
    return !name.empty() && name[0] == '/' && isConsoleDevice(name, consoleNames());
}

std::string DescribeConnectProblem(const ConnectProblem& problem, const std::string& procRoot) {
    const std::string& port = problem.port;
    if (problem.systemConsole) {
        return port + " is this machine's console (/proc/consoles, /sys/class/tty/console/active): no reader "
                      "command is sent there. Choose the reader's own serial device.";
    }
    if (!problem.answeredFamily.empty()) {
        return "The reader on " + port + " answered as family \"" + ReaderTextAsUtf8(problem.answeredFamily) +
               "\", which this program does not know (it works with RKA, RKB and RKC readers).";
    }
    std::string error;
    std::string where;
    SplitReason(problem.systemReason, &error, &where);
    if (where.empty()) {
        where = port;
    }
    // Tested ahead of the error text, so a lost link gets this advice whatever the system's reason
    // says.
    if (problem.status == DRAVLINK_LINK_LOST) {
        return "The reader on " + port +
               " was lost (unplugged, switched off or its connection closed). Plug it in again and "
               "reconnect.";
    }
#ifdef _WIN32
    if (const std::string text = DescribeWindowsPortProblem(port, error); !text.empty()) {
        return text;
    }
#endif
    if (Is(error, EACCES)) {
        return "No permission to open " + where +
               ". Add your user to the dialout group, then log in again (sudo adduser $USER dialout).";
    }
    if (Is(error, EBUSY)) {
        // The list is also empty when the holder's descriptors may not be read, so the text then
        // speaks only of another program.
        const std::vector<std::string> holders = ProcessesHolding(where, procRoot);
        return where + " is in use by " +
               (holders.empty() ? std::string("another program") : Joined(holders)) +
               ". Close it, then connect again.";
    }
    if (Is(error, ENOENT)) {
        return where + " does not exist. Is the reader plugged in, and is the name right?";
    }
    if (Is(error, ENODEV)) {
        return "There is no serial device for " + where + " on this machine.";
    }
    if (Is(error, EISDIR)) {
        return where + " is a directory, not a serial device.";
    }
    if (Is(error, ECONNREFUSED)) {
        return "Nothing accepts connections at " + where +
               ". Is the device server on, and is the address right?";
    }
    // Reached only when the reason matched no error above: a concrete cause is worth more to the
    // user than the missing answer.
    if (problem.status == DRAVLINK_TIMEOUT || problem.status == DRAVLINK_TIMEOUT_ALIAS) {
        return "No answer in " + Seconds(problem.answerTimeoutMs) + " from " + port +
               ". Is the reader switched on and connected to this port?";
    }
    if (!problem.systemReason.empty()) {
        return "Cannot use " + port + ": " + problem.systemReason + ".";
    }
    // Status 0 without a reason gives the empty text, which ConnectReader replaces with "Not
    // Found".
    return problem.status != 0 ? "Cannot use " + port + " (status " + std::to_string(problem.status) + ")."
                               : "";
}

std::string CanonicalDevicePath(const std::string& path) {
    return canonicalPath(path);
}
