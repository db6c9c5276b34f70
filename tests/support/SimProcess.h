#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs readersim for one test: starts it with the given arguments plus its own log, control socket and
// (unless the arguments name one) a link to the pseudo-terminal in a private directory, and stops it again.
// ptyPath() is that link: it keeps pointing at the simulator's terminal even after a "hangup" fault has
// replaced it, as a re-plugged adapter keeps its name.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // A scenario image shipped with the simulator, for --image or the "load" control line.
    static std::string imagePath(const std::string& name) {
        return std::string(READERSIM_IMAGES_DIR) + "/" + name;
    }

    const std::string& ptyPath() const { return ptyPath_; }
    // The port of the TCP listener, when started with --tcp; 0 otherwise.
    int tcpPort() const { return tcpPort_; }
    void mapToCom(int n) const;
    // Sends one control line and returns the reply line (without its line end).
    std::string control(const std::string& line);
    std::vector<std::string> receivedCommands() const;
    void clearLog();

private:
    void launch(const std::vector<std::string>& args);
    void awaitReady();
    std::string readReplyLine();
    void stop();

    std::string directory_;
    std::string logPath_;
    std::string controlPath_;
    std::string ptyPath_;
    int tcpPort_ = 0;
    std::unique_ptr<ChildProcess> process_;
    int controlFd_ = -1;
    std::string replyBuffer_;
};
