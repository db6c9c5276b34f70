// The few POSIX names the data code uses that the Windows C runtime spells otherwise; given to the data
// sources by the Windows build only (data/CMakeLists.txt).
#pragma once

#include <cerrno>
#include <direct.h>
#include <fcntl.h>

#ifndef EDQUOT
#define EDQUOT 122 // no quotas here; a value no Windows call gives
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT // programs the process starts do not get the file
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0 // opening a file never waits on Windows
#endif

// Folders have no POSIX permissions on Windows; the user's profile folders are private already.
inline int mkdir(const char* path, int) {
    return _mkdir(path);
}
