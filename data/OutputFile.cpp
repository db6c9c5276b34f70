#include "OutputFile.h"
#include "OutputFileParts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kPermissionBits = 0777;

using OutputFileParts::KindOf;
using OutputFileParts::Refused;

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

std::string LinkText(const std::string& path) {
    char text[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), text, sizeof text);
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string("?");
}

// What is at path now. Sets target to the file that would get the bytes (path itself, or the regular file
// a symbolic link at path leads to), and existing to whether there is one (then info is its status). Fails
// for anything that is not a regular file.
DataStatus Examine(const std::string& path, std::string& target, bool& existing, struct stat& info) {
    target = path;
    existing = false;
    if (lstat(path.c_str(), &info) != 0) {
        // Nothing there yet; a missing folder is named when the file is made in it.
        return errno == ENOENT ? DataStatus() : WriteFailure(path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return WriteFailure(path, EISDIR);
    }
    if (S_ISLNK(info.st_mode)) {
        const std::string link = "it is a symbolic link to " + LinkText(path);
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            const int error = errno;
            return Refused(path, error == ENOENT
                                     ? link + ", which does not exist"
                                     : link + " that cannot be followed: " + std::strerror(error));
        }
        target = resolved;
        std::free(resolved);
        if (stat(target.c_str(), &info) != 0) {
            return WriteFailure(path, errno);
        }
        if (!S_ISREG(info.st_mode)) {
            return Refused(path, link + ", which is " + KindOf(info.st_mode) + ", not a regular file");
        }
        existing = true;
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        return Refused(path, "it is " + KindOf(info.st_mode) + ", not a regular file");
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
        unlink(m_temporary.c_str());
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
    struct stat info {};
    if (DataStatus examined = Examine(path, m_target, existing, info); !examined) {
        return examined;
    }
    if (existing && !overwrite) {
        return WriteFailure(path, EEXIST);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = OutputFileParts::TemporaryNameFor(m_target);
        // O_EXCL with mode 0666 gives a new file the permissions the user's umask asks for.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return WriteFailure(path, errno);
        }
        if (existing) {
            // The replacement keeps the replaced file's owner where allowed (only root may give a file
            // away) and its permissions, set before any byte is written so that a private file is never
            // readable by others on the way. A file system without permissions (FAT) has none to keep.
            [[maybe_unused]] const int owner = fchown(fd, info.st_uid, info.st_gid);
            [[maybe_unused]] const int permissions = fchmod(fd, info.st_mode & kPermissionBits);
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

DataStatus OutputFile::CommitToStandardOutput() {
    const std::string bytes = std::move(m_pending);
    Discard();
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0) {
        return {};
    }
    const int error = errno != 0 ? errno : EIO;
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
    if (m_overwrite) {
        // What is at the name may have changed while the file was written: never replace anything but a
        // regular file, nor another file than the one the link led to.
        std::string target;
        bool existing = false;
        struct stat info {};
        DataStatus examined = Examine(m_path, target, existing, info);
        if (examined && target != m_target) {
            examined = Refused(m_path, "it was made a link to another file while it was written");
        }
        if (!examined) {
            Discard();
            return examined;
        }
        if (rename(m_temporary.c_str(), m_target.c_str()) != 0) {
            const int error = errno;
            Discard();
            return WriteFailure(m_path, error);
        }
        m_temporary.clear();
        return {};
    }
    // link() refuses an existing name atomically, where a check and a rename would race.
    if (link(m_temporary.c_str(), m_target.c_str()) != 0) {
        int error = errno;
        // File systems without hard links (FAT on a USB stick): check, then rename.
        if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
            error = Exists(m_target) ? EEXIST : 0;
            if (error == 0 && rename(m_temporary.c_str(), m_target.c_str()) != 0) {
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
