/*
 * Creates a raw pseudo-terminal and keeps a symbolic link pointing at it. open() makes the pair,
 * sets the terminal side raw and calls updateLink(). takeMaster() then passes the master on, after
 * which closeAll() no longer touches it, so a caller that took the master must close it itself for
 * replug() to look like a pulled cable.
 */
#include "PtyPort.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A symbolic link to a pseudo-terminal: what this simulator leaves at its link path. Anything else
// there belongs to someone else.
bool isTerminalLink(const std::string& path, const std::string& target = "") {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return false;
    }
    char pointsTo[256] = {};
    // readlink() adds no terminating zero, so the returned length decides where the text ends.
    const ssize_t length = ::readlink(path.c_str(), pointsTo, sizeof pointsTo - 1);
    if (length <= 0) {
        return false;
    }
    const std::string destination(pointsTo, static_cast<std::size_t>(length));
    // Without a target any link into /dev/pts/ passes; with one, only that exact device.
    return target.empty() ? destination.rfind("/dev/pts/", 0) == 0 : destination == target;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

PtyPort::~PtyPort() {
    closeAll();
    // The link may by now point to another instance's terminal, so it goes only if it still names
    // this one.
    if (!linkPath_.empty() && isTerminalLink(linkPath_, devicePath_)) {
        ::unlink(linkPath_.c_str());
    }
}

void PtyPort::closeAll() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    if (terminalHold_ >= 0) {
        ::close(terminalHold_);
        terminalHold_ = -1;
    }
}

bool PtyPort::open(std::string& error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error = "cannot name the pseudo-terminal";
        return false;
    }
    devicePath_ = name;
    // While this descriptor is open, a host that closes the terminal is not its last user, so the
    // master side sees no hang-up.
    terminalHold_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    if (terminalHold_ < 0 || ::tcgetattr(terminalHold_, &settings) != 0) {
        error = "cannot open " + devicePath_;
        return false;
    }
    ::cfmakeraw(&settings);
    ::tcsetattr(terminalHold_, TCSANOW, &settings);
    return updateLink(error);
}

bool PtyPort::updateLink(std::string& error) {
    if (linkPath_.empty()) {
        return true;
    }
    if (exists(linkPath_) && !isTerminalLink(linkPath_)) {
        error = "refusing to replace " + linkPath_ + ": it exists and is not a link to a pseudo-terminal";
        return false;
    }
    // Replace the link in one step, so a host never finds it missing.
    std::string temporary = linkPath_ + ".new-" + std::to_string(::getpid());
    // A link left under this name by an earlier process with the same pid would make symlink()
    // fail.
    if (isTerminalLink(temporary)) {
        ::unlink(temporary.c_str());
    }
    if (::symlink(devicePath_.c_str(), temporary.c_str()) != 0 ||
        ::rename(temporary.c_str(), linkPath_.c_str()) != 0) {
        error = "cannot link " + linkPath_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PtyPort::replug(std::string& error) {
    closeAll();
    return open(error);
}

int PtyPort::takeMaster() {
    int fd = master_;
    master_ = -1;
    return fd;
}
