// Windows: the bytes go to a hidden file beside the target, which takes the target's name on Commit with
// MoveFileEx: with permission to overwrite it replaces the target, without it the move itself refuses an
// existing name (no check-then-rename race). Only files on a disk are replaced; a folder or a device name
// (NUL, COM1, ...) is refused with what it is. The messages are those of the Linux build.
#include "OutputFile.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

namespace {

size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

std::string FolderOf(const std::string& path) {
    const size_t slash = LastSeparator(path);
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = LastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

DataStatus Refused(const std::string& path, const std::string& reason) {
    return DataStatus::Fail(DataError::Io, "Cannot write " + path + ": " + reason);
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

DataStatus WriteFailure(const std::string& path, int errorNumber) {
    const std::string prefix = "Cannot write " + path + ": ";
    switch (errorNumber) {
    case ENOSPC:
        return DataStatus::Fail(DataError::DiskFull, prefix + "the disk is full");
    case EROFS:
        return DataStatus::Fail(DataError::ReadOnly, prefix + "the folder is on a read-only file system");
    case EACCES:
    case EPERM:
        return DataStatus::Fail(DataError::ReadOnly, prefix + "no permission to write in " + FolderOf(path));
    case ENOENT:
        return DataStatus::Fail(DataError::Io, prefix + "the folder " + FolderOf(path) + " does not exist");
    case EISDIR:
        return DataStatus::Fail(DataError::Io, prefix + "it is a folder");
    case ENOTDIR:
        return DataStatus::Fail(DataError::Io, prefix + "a part of its folder path is a file");
    case EEXIST:
        return DataStatus::Fail(DataError::Exists, prefix + "the file exists already");
    default:
        return DataStatus::Fail(DataError::Io, prefix + std::strerror(errorNumber));
    }
}

OutputFile::~OutputFile() {
    Discard();
}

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
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = FolderOf(m_target) + "/." + BaseOf(m_target) + "." +
                                      std::to_string(_getpid()) + "." + std::to_string(counter++) + ".tmp";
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

void OutputFile::Write(std::string_view bytes) {
    if (m_standardOutput) {
        m_pending.append(bytes);
        return;
    }
    if (m_file == nullptr || m_writeErrno != 0 || bytes.empty()) {
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        m_writeErrno = errno != 0 ? errno : EIO;
    }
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
    if (m_file == nullptr) {
        return DataStatus::Fail(DataError::Io, "Cannot write " + m_path + ": the file was not opened");
    }
    if (m_writeErrno == 0 && std::fflush(m_file) != 0) {
        m_writeErrno = errno;
    }
    if (m_writeErrno == 0 && _commit(_fileno(m_file)) != 0) {
        m_writeErrno = errno;
    }
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    if (m_writeErrno == 0 && closed != 0) {
        m_writeErrno = errno;
    }
    if (m_writeErrno != 0) {
        const int error = m_writeErrno;
        Discard();
        return WriteFailure(m_path, error);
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

DataStatus OutputFile::WriteWhole(const std::string& path, std::string_view bytes, bool overwrite) {
    OutputFile file;
    DataStatus status = file.Open(path, overwrite);
    if (!status) {
        return status;
    }
    file.Write(bytes);
    return file.Commit();
}
