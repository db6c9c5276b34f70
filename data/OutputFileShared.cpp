// The parts of OutputFile that are the same on Linux and on Windows; OutputFile.cpp and
// win/OutputFileWin.cpp hold what the systems do differently (what is at a name, how the file is put in
// place, standard output).
#include "OutputFile.h"
#include "OutputFileParts.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <process.h>
#endif

namespace OutputFileParts {

namespace {

// Gives npos when the path has no separator, which FolderOf and BaseOf read as a bare file name.
size_t LastSeparator(const std::string& path) {
#ifdef _WIN32
    return path.find_last_of("/\\");
#else
    return path.rfind('/');
#endif
}

} // namespace

std::string KindOf(unsigned mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe (FIFO)";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
#ifdef S_ISBLK
    if (S_ISBLK(mode)) {
        return "a block device";
    }
#endif
#ifdef S_ISSOCK
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
#endif
    return "no regular file";
}

std::string FolderOf(const std::string& path) {
    const size_t slash = LastSeparator(path);
    if (slash == std::string::npos) {
        return ".";
    }
    // A separator at index 0 is the root folder itself and must stay: "/a.csv" gives "/", where
    // cutting before it would leave an empty name. "out/a.csv" gives "out".
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = LastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process id keeps two processes apart and the atomic counter two calls within one, so
// "out/a.csv" in process 71 gives "out/.a.csv.71.0.tmp" on the first call. A leftover of an
// earlier process can still bear the name, which is why Open creates it with O_EXCL and asks
// again. The name must stay in the target's own folder, because rename and link do not work across
// file systems.
std::string TemporaryNameFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const int process = _getpid();
#else
    const int process = static_cast<int>(getpid());
#endif
    return FolderOf(target) + "/." + BaseOf(target) + "." + std::to_string(process) + "." +
           std::to_string(counter++) + ".tmp";
}

DataStatus Refused(const std::string& path, const std::string& reason) {
    return DataStatus::Fail(DataError::Io, "Cannot write " + path + ": " + reason);
}

} // namespace OutputFileParts

DataStatus WriteFailure(const std::string& path, int errorNumber) {
    using OutputFileParts::FolderOf;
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

void OutputFile::Write(std::string_view bytes) {
    if (m_standardOutput) {
        m_pending.append(bytes);
        return;
    }
    // After the first failure all later bytes are dropped, so the errno that Commit reports is
    // that of the first error.
    if (m_file == nullptr || m_writeErrno != 0 || bytes.empty()) {
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        // Zero in m_writeErrno means no error, so a short write that leaves errno at 0 is stored
        // as EIO.
        m_writeErrno = errno != 0 ? errno : EIO;
    }
}

DataStatus OutputFile::FinishWriting() {
    if (m_file == nullptr) {
        return DataStatus::Fail(DataError::Io, "Cannot write " + m_path + ": the file was not opened");
    }
    // The order matters: fflush hands the stdio buffer to the system, and only then can fsync
    // bring those bytes to the disk. Each step is skipped once an error is recorded.
    if (m_writeErrno == 0 && std::fflush(m_file) != 0) {
        m_writeErrno = errno;
    }
    if (m_writeErrno == 0 && fsync(fileno(m_file)) != 0) {
        m_writeErrno = errno;
    }
    // Closed even after an error, and m_file is cleared at once so that Discard does not close it
    // a second time. On success m_temporary still names the closed file, for Commit to put in
    // place.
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
    return {};
}

DataStatus OutputFile::WriteWhole(const std::string& path, std::string_view bytes, bool overwrite) {
    OutputFile file;
    DataStatus status = file.Open(path, overwrite);
    if (!status) {
        return status;
    }
    // A write error needs no check here, since Commit returns it. When Commit fails, the hidden
    // file is gone before the status is returned.
    file.Write(bytes);
    return file.Commit();
}
