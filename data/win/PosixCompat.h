// The few POSIX names the data code uses that the Windows C runtime spells otherwise; given to the data
// sources by the Windows build only (data/CMakeLists.txt).
#pragma once

#include <windows.h>

#include <cerrno>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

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

// A folder cannot be opened as a file here: syncing one is skipped (NTFS keeps its names in its journal).
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif

inline int fsync(int fd) {
    return _commit(fd);
}

// No symbolic links to tell apart in the folders the data code makes.
inline int lstat(const char* path, struct stat* info) {
    return stat(path, info);
}

// Files have no POSIX permissions here; the user's profile folders are private already.
inline int fchmod(int, int) {
    return 0;
}

inline int ErrnoOfMove(DWORD error) {
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST
           : error == ERROR_ACCESS_DENIED                              ? EACCES
           : error == ERROR_DISK_FULL                                  ? ENOSPC
                                                                       : EIO;
}

// rename that refuses an existing name, atomically: MoveFileEx without permission to replace.
#define AT_FDCWD (-100)
#define RENAME_NOREPLACE 1
inline int renameat2(int, const char* from, int, const char* to, unsigned) {
    if (MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH)) {
        return 0;
    }
    errno = ErrnoOfMove(GetLastError());
    return -1;
}

inline int link(const char* existing, const char* name) {
    if (CreateHardLinkA(name, existing, nullptr)) {
        return 0;
    }
    errno = ErrnoOfMove(GetLastError());
    return -1;
}
