#include "BrokerProcess.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kStopGraceMs = 10000;

bool Listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

} // namespace

BrokerProcess::BrokerProcess(int port, const std::string& user, const std::string& password) : port_(port) {
    char folder[] = "/tmp/tempmon-broker-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        throw std::runtime_error("cannot make the broker's folder");
    }
    folder_ = folder;
    config_ = folder_ + "/mosquitto.conf";
    std::ofstream config(config_);
    // As root the broker would switch to its own user, who cannot write this folder.
    config << "user root\n"
           << "listener " << port_ << " 127.0.0.1\n"
           << "persistence true\n"
           << "persistence_location " << folder_ << "/\n"
           << "autosave_interval 1\n"
           << "log_dest file " << folder_ << "/mosquitto.log\n"
           << "log_type all\n";
    if (user.empty()) {
        config << "allow_anonymous true\n";
    } else {
        const std::string passwords = folder_ + "/passwords";
        ChildOptions onPath;
        onPath.searchPath = true;
        if (RunToEnd({"mosquitto_passwd", "-c", "-b", passwords, user, password}, onPath) != 0) {
            throw std::runtime_error("mosquitto_passwd failed");
        }
        config << "allow_anonymous false\npassword_file " << passwords << "\n";
    }
    config.close();
    Start();
}

BrokerProcess::~BrokerProcess() {
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string BrokerProcess::Url(const std::string& prefix) const {
    return "mqtt://127.0.0.1:" + std::to_string(port_) + (prefix.empty() ? "" : "/" + prefix);
}

void BrokerProcess::Start() {
    if (process_) {
        return;
    }
    ChildOptions options;
    options.searchPath = true;
    // Its complaint about running as root goes to its log, not into the test's output.
    options.err = ChildStream::File;
    options.errFile = folder_ + "/stderr.log";
    options.stopGraceMs = kStopGraceMs; // it saves its persistence first
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{"mosquitto", "-c", config_}, options);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Listening(port_)) {
        if (!process_->Running()) {
            process_.reset();
            throw std::runtime_error("mosquitto ended at start: " + Log());
        }
        if (std::chrono::steady_clock::now() > until) {
            throw std::runtime_error("mosquitto does not listen on port " + std::to_string(port_));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void BrokerProcess::Stop() {
    process_.reset();
}

std::string BrokerProcess::Log() const {
    std::ifstream log(folder_ + "/mosquitto.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}
