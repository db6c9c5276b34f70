#pragma once
// Other processes for the tests of port permissions and busy ports.

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs body in a forked child as the user "nobody" and returns the text the child reports.
inline std::string AsNobody(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        constexpr uid_t kNobody = 65534;
        const bool dropped = setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
        const std::string result = dropped ? body() : "cannot become nobody";
        const ssize_t written = write(fds[1], result.data(), result.size());
        _exit(written < 0 ? 1 : 0);
    }
    close(fds[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return result;
}

// A child process that opens a device, locks it with lock(fd) and keeps it until the holder goes.
class DeviceHolder {
public:
    DeviceHolder(const std::string& device, void (*lock)(int fd)) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            const int held = open(device.c_str(), O_RDWR | O_NOCTTY);
            lock(held);
            const ssize_t written = write(ready[1], "x", 1);
            pause();
            _exit(written < 0 ? 1 : 0);
        }
        close(ready[1]);
        char signal = 0;
        m_holding = m_pid > 0 && read(ready[0], &signal, 1) == 1;
        close(ready[0]);
    }
    ~DeviceHolder() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    DeviceHolder(const DeviceHolder&) = delete;
    DeviceHolder& operator=(const DeviceHolder&) = delete;

    // Whether the child has the device open and locked.
    bool Holding() const { return m_holding; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};
