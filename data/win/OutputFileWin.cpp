// Windows: the bytes go to a hidden file beside the target, which takes the target's name on Commit with
// MoveFileEx: with permission to overwrite it replaces the target, without it the move itself refuses an
// existing name (no check-then-rename race). Only files on a disk are replaced; a folder or a device name
// (NUL, COM1, ...) is refused with what it is. The messages are those of the Linux build.
#include "OutputFile.h"
#include "OutputFileParts.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {

using OutputFileParts::Refused;

int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    default:
        return EIO;
    }
}

// What is at path now: nothing (existing false), a file on a disk (existing true), or a refusal.
DataStatus Examine(const std::string& path, bool& existing) {
    existing = false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // Nothing there yet; a missing folder is named when the file is made in it.
        return error == ERROR_FILE_NOT_FOUND ? DataStatus() : WriteFailure(path, ErrnoOf(error));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return WriteFailure(path, EISDIR);
    }
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return WriteFailure(path, ErrnoOf(GetLastError()));
    }
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    if (type == FILE_TYPE_CHAR) {
        return Refused(path, "it is a character device, not a regular file");
    }
    if (type == FILE_TYPE_PIPE) {
        return Refused(path, "it is a named pipe (FIFO), not a regular file");
    }
    if (type != FILE_TYPE_DISK) {
        return Refused(path, "it is no regular file");
    }
    existing = true;
    return {};
}

} // namespace

void OutputFile::Discard() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporary.empty()) {
        DeleteFileA(m_temporary.c_str());
        m_temporary.clear();
    }
    m_pending.clear();
    m_standardOutput = false;
}

DataStatus OutputFile::Open(const std::string& path, bool overwrite) {
    Discard();
    m_path = path;
    m_target = path;
    m_overwrite = overwrite;
    m_writeErrno = 0;
    if (path == kStandardOutput) {
        m_standardOutput = true;
        return {};
    }
    bool existing = false;
    if (DataStatus examined = Examine(path, existing); !examined) {
        return examined;
    }
    if (existing && !overwrite) {
        return WriteFailure(path, EEXIST);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = OutputFileParts::TemporaryNameFor(m_target);
        const int fd = _open(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                             _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return WriteFailure(path, errno);
        }
        SetFileAttributesA(candidate.c_str(), FILE_ATTRIBUTE_HIDDEN);
        m_file = _fdopen(fd, "wb");
        if (m_file == nullptr) {
            const int error = errno;
            _close(fd);
            DeleteFileA(candidate.c_str());
            return WriteFailure(path, error);
        }
        m_temporary = candidate;
        return {};
    }
    return WriteFailure(path, EEXIST);
}

// The bytes as they are: standard output is switched to binary, so a line end stays one byte.
DataStatus OutputFile::CommitToStandardOutput() {
    const std::string bytes = std::move(m_pending);
    Discard();
    std::fflush(stdout);
    const int previousMode = _setmode(_fileno(stdout), _O_BINARY);
    errno = 0;
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
    const int error = errno != 0 ? errno : EIO;
    if (previousMode != -1) {
        _setmode(_fileno(stdout), previousMode);
    }
    if (written) {
        return {};
    }
    return DataStatus::Fail(error == ENOSPC ? DataError::DiskFull : DataError::Io,
                            "Cannot write to standard output: " + std::string(std::strerror(error)));
}

DataStatus OutputFile::Commit() {
    if (m_standardOutput) {
        return CommitToStandardOutput();
    }
    if (DataStatus written = FinishWriting(); !written) {
        return written;
    }
    SetFileAttributesA(m_temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (m_overwrite) {
        // What is at the name may have changed while the file was written: never replace anything but a
        // file on a disk.
        bool existing = false;
        if (DataStatus examined = Examine(m_path, existing); !examined) {
            Discard();
            return examined;
        }
        flags |= MOVEFILE_REPLACE_EXISTING;
    }
    if (!MoveFileExA(m_temporary.c_str(), m_target.c_str(), flags)) {
        const int error = ErrnoOf(GetLastError());
        Discard();
        return WriteFailure(m_path, error);
    }
    m_temporary.clear();
    return {};
}
