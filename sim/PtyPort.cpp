#include "PtyPort.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PtyPort::~PtyPort() {
    closeAll();
    if (!linkPath_.empty()) {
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
    // Replace the link in one step, so a host never finds it missing.
    std::string temporary = linkPath_ + ".new";
    ::unlink(temporary.c_str());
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
