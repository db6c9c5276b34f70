/*
 * Writes commands to a log through a raw descriptor that open() sets and the destructor closes.
 * Until open() has succeeded, record() does nothing, so callers may record without a log.
 */
#include "CommandLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr mode_t kLogMode = 0644;
}

CommandLog::~CommandLog() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool CommandLog::open(const std::string& path, std::string& error) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kLogMode);
    if (fd_ < 0) {
        error = "cannot open log " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void CommandLog::record(const std::string& command) {
    if (fd_ < 0) {
        return;
    }
    // The line end is joined on first so that both go out in one write.
    std::string line = command + "\n";
    // O_APPEND keeps each line whole even when the file is truncated meanwhile.
    [[maybe_unused]] ssize_t written = ::write(fd_, line.data(), line.size());
}
