/*
 * Gives a test a tmpfs of a fixed size on a folder of its choice and takes it down again. Asking
 * whether this is possible and constructing the mount go through the same function, which moves
 * the process into its own mount namespace and keeps the outcome. Filling and remounting then work
 * on the mount through its folder path, and the destructor detaches it before it removes the
 * folder.
 */
#include "ScratchMount.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void WriteText(const char* path, const std::string& text) {
    std::ofstream(path) << text;
}

// Enters a private mount namespace once per process; returns the reason when it cannot.
std::string EnterPrivateMounts() {
    // The static is initialised on the first call, so unshare is not repeated and later calls get
    // the same answer, a failure included.
    static const std::string reason = [] {
        // Read before unshare: in a new user namespace without mappings, getuid and getgid no
        // longer give the outer ids.
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWNS) != 0) {
            // Without privileges a user namespace grants them over its own mounts.
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                return std::string("no private mount namespace: ") + std::strerror(errno);
            }
            // The kernel refuses an unprivileged write to gid_map until setgroups is denied, so
            // this comes first.
            WriteText("/proc/self/setgroups", "deny");
            WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
            WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        }
        // Mounts made here stay out of the machine's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("cannot make the mounts private: ") + std::strerror(errno);
        }
        return std::string();
    }();
    return reason;
}

} // namespace

std::string ScratchMount::Unavailable() {
    return EnterPrivateMounts();
}

ScratchMount::ScratchMount(const std::string& folder, size_t bytes) : m_folder(folder) {
    const std::string reason = EnterPrivateMounts();
    if (!reason.empty()) {
        throw std::runtime_error(reason);
    }
    // An existing folder is fine: mkdir fails and the mount goes over it. A folder that could not
    // be made shows up as a failing mount.
    mkdir(folder.c_str(), 0755);
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        throw std::runtime_error("cannot mount a tmpfs on " + folder + ": " + std::strerror(errno));
    }
}

ScratchMount::~ScratchMount() {
    // MNT_DETACH works even while files on the mount are open; rmdir can remove the folder once
    // nothing is mounted on it.
    umount2(m_folder.c_str(), MNT_DETACH);
    rmdir(m_folder.c_str());
}

void ScratchMount::RemountReadOnly() {
    if (mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        throw std::runtime_error("cannot remount " + m_folder + " read-only: " + std::strerror(errno));
    }
}

std::string ScratchMount::FillUp() {
    const std::string path = m_folder + "/filler";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + path);
    }
    const std::vector<char> block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // The last partial page too.
    while (write(fd, block.data(), 1) > 0) {
    }
    close(fd);
    return path;
}
