/*
 * Creates a named network namespace with the `ip` command, prepares its loopback from inside and
 * moves the calling thread in and out with setns. The name carries the process id, so parallel
 * programs do not collide and a later run can tell whether the owner is dead. Adding and deleting
 * happen under a lock file shared by the test programs. Cleanup serves both the destructor and the
 * constructor's later failures, because no destructor runs for an object whose constructor throws.
 */
#include "NetNamespace.h"

#include "ChildProcess.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace {

const char* const kPrefix = "tmnet-";
const char* const kLockPath = "/run/lock/tempmon-netns.lock";
std::atomic<int> namespaceCounter{0};

// The child runs in the calling thread's current namespace, which is what makes the loopback
// commands in the constructor act on the new one.
int RunIp(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"ip"};
    command.insert(command.end(), args.begin(), args.end());
    ChildOptions quiet;
    quiet.out = ChildStream::Null;
    quiet.searchPath = true;
    return RunToEnd(command, quiet);
}

// Test programs run side by side; `ip netns add` sets up /run/netns on first use, one at a time.
class NamespaceLock {
public:
    // Without the lock file, work goes on unlocked. O_CLOEXEC keeps the `ip` children from
    // inheriting the descriptor and holding the lock after it is closed here.
    NamespaceLock() : fd_(open(kLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0) {
            flock(fd_, LOCK_EX);
        }
    }
    ~NamespaceLock() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }

private:
    int fd_;
};

// Namespaces left by a test program that was killed before it could delete them.
void RemoveStaleNamespaces() {
    DIR* directory = opendir("/run/netns");
    if (directory == nullptr) {
        return;
    }
    // Names are collected first and deleted after the directory is closed, since deleting changes
    // the directory being read.
    std::vector<std::string> stale;
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name.rfind(kPrefix, 0) != 0) {
            continue;
        }
        // For "tmnet-4711-0" this gives 4711, as atol stops at the second dash. A name without a
        // number gives 0, which the check below rejects; kill would take 0 as the caller's own
        // process group.
        pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + std::string(kPrefix).size()));
        // Signal 0 tests whether the process exists without sending anything. Only ESRCH means it
        // is gone; a process of another user gives EPERM, and its namespace stays.
        if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) {
            stale.push_back(name);
        }
    }
    closedir(directory);
    for (const std::string& name : stale) {
        RunIp({"netns", "del", name});
    }
}

} // namespace

std::string NetNamespace::Unavailable() {
    if (geteuid() != 0) {
        return "network namespaces need root";
    }
    if (RunIp({"netns", "list"}) != 0) {
        return "`ip netns` is not usable here";
    }
    return {};
}

NetNamespace::NetNamespace()
    : name_(kPrefix + std::to_string(getpid()) + "-" + std::to_string(namespaceCounter++)) {
    {
        // Held to the end of this block and no longer: Cleanup takes the lock again through a new
        // descriptor, and flock would then block against this one even within the same process.
        NamespaceLock lock;
        RemoveStaleNamespaces();
        if (RunIp({"netns", "add", name_}) != 0) {
            name_.clear();
            throw std::runtime_error("cannot create network namespace");
        }
    }
    namespaceFd_ = open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
    // Network namespaces belong to threads, so the way back has to be the calling thread's own and
    // not the main thread's.
    originalFd_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (namespaceFd_ < 0 || originalFd_ < 0) {
        Cleanup();
        throw std::runtime_error("cannot open network namespace " + name_);
    }
    // Set up from inside (not with `ip -n`, whose private mount table would keep the namespace's
    // mount point busy for a parallel delete). Multicast on loopback only: searches and configuration
    // stay on this namespace's lo.
    bool ready = setns(namespaceFd_, CLONE_NEWNET) == 0;
    ready = ready && RunIp({"link", "set", "lo", "up", "multicast", "on"}) == 0 &&
            RunIp({"route", "add", "224.0.0.0/4", "dev", "lo", "src", "127.0.0.1"}) == 0;
    // Goes back whether or not the setup worked. entered_ is still false here, so the Leave in
    // Cleanup would not do it.
    setns(originalFd_, CLONE_NEWNET);
    if (!ready) {
        Cleanup();
        throw std::runtime_error("cannot set up loopback in a network namespace");
    }
}

NetNamespace::~NetNamespace() {
    Cleanup();
}

void NetNamespace::Cleanup() {
    // Has to come before the descriptors are closed, as Leave needs originalFd_ for the way back.
    Leave();
    if (namespaceFd_ >= 0) {
        close(namespaceFd_);
        namespaceFd_ = -1;
    }
    if (originalFd_ >= 0) {
        close(originalFd_);
        originalFd_ = -1;
    }
    if (!name_.empty()) {
        NamespaceLock lock;
        RunIp({"netns", "del", name_});
        name_.clear();
    }
}

// Moves the calling thread alone, so Leave has to be called from the same thread. A second Enter
// does nothing.
void NetNamespace::Enter() {
    if (entered_) {
        return;
    }
    if (setns(namespaceFd_, CLONE_NEWNET) != 0) {
        throw std::runtime_error("cannot enter network namespace " + name_);
    }
    entered_ = true;
}

void NetNamespace::Leave() {
    // The flag is cleared only once the switch has worked; without an earlier Enter nothing
    // happens.
    if (entered_ && setns(originalFd_, CLONE_NEWNET) == 0) {
        entered_ = false;
    }
}
