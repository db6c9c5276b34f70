#include "OutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

DataStatus WriteFailure(const std::string& path, int errorNumber) {
    const std::string prefix = "Cannot write " + path + ": ";
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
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
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

DataStatus OutputFile::Open(const std::string& path, bool overwrite) {
    Discard();
    m_path = path;
    m_overwrite = overwrite;
    m_writeErrno = 0;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return WriteFailure(path, EISDIR);
    }
    if (!overwrite && Exists(path)) {
        return WriteFailure(path, EEXIST);
    }
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = FolderOf(path) + "/." + BaseOf(path) + "." + std::to_string(getpid()) +
                                      "." + std::to_string(counter++) + ".tmp";
        // O_EXCL with mode 0666 gives the finished file the permissions the user's umask asks for.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return WriteFailure(path, errno);
        }
        m_file = fdopen(fd, "wb");
        if (m_file == nullptr) {
            const int error = errno;
            close(fd);
            unlink(candidate.c_str());
            return WriteFailure(path, error);
        }
        m_temporary = candidate;
        return {};
    }
    return WriteFailure(path, EEXIST);
}

void OutputFile::Write(std::string_view bytes) {
    if (m_file == nullptr || m_writeErrno != 0 || bytes.empty()) {
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        m_writeErrno = errno != 0 ? errno : EIO;
    }
}

DataStatus OutputFile::Commit() {
    if (m_file == nullptr) {
        return DataStatus::Fail(DataError::Io, "Cannot write " + m_path + ": the file was not opened");
    }
    if (m_writeErrno == 0 && std::fflush(m_file) != 0) {
        m_writeErrno = errno;
    }
    if (m_writeErrno == 0 && fsync(fileno(m_file)) != 0) {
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
    if (m_overwrite) {
        if (rename(m_temporary.c_str(), m_path.c_str()) != 0) {
            const int error = errno;
            Discard();
            return WriteFailure(m_path, error);
        }
        m_temporary.clear();
        return {};
    }
    // link() refuses an existing name atomically, where a check and a rename would race.
    if (link(m_temporary.c_str(), m_path.c_str()) != 0) {
        int error = errno;
        // File systems without hard links (FAT on a USB stick): check, then rename.
        if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
            error = Exists(m_path) ? EEXIST : 0;
            if (error == 0 && rename(m_temporary.c_str(), m_path.c_str()) != 0) {
                error = errno;
            }
            if (error == 0) {
                m_temporary.clear();
                return {};
            }
        }
        Discard();
        return WriteFailure(m_path, error);
    }
    Discard();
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
