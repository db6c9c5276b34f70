#include "NetNamespace.h"

#include "ChildProcess.h"

#include <atomic>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <unistd.h>

namespace {

std::atomic<int> namespaceCounter{0};

int RunIp(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"ip"};
    command.insert(command.end(), args.begin(), args.end());
    return RunAndWait(command);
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
    : name_("tmnet-" + std::to_string(getpid()) + "-" + std::to_string(namespaceCounter++)) {
    if (RunIp({"netns", "add", name_}) != 0) {
        throw std::runtime_error("cannot create network namespace " + name_);
    }
    // Multicast on loopback only: searches and configuration stay on this namespace's lo.
    if (RunIp({"-n", name_, "link", "set", "lo", "up", "multicast", "on"}) != 0 ||
        RunIp({"-n", name_, "route", "add", "224.0.0.0/4", "dev", "lo", "src", "127.0.0.1"}) != 0) {
        RunIp({"netns", "del", name_});
        throw std::runtime_error("cannot set up loopback in " + name_);
    }
    namespaceFd_ = open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
    originalFd_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (namespaceFd_ < 0 || originalFd_ < 0) {
        Cleanup();
        throw std::runtime_error("cannot open network namespace " + name_);
    }
}

NetNamespace::~NetNamespace() {
    Cleanup();
}

void NetNamespace::Cleanup() {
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
        RunIp({"netns", "del", name_});
        name_.clear();
    }
}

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
    if (entered_ && setns(originalFd_, CLONE_NEWNET) == 0) {
        entered_ = false;
    }
}
