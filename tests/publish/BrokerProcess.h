#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>

// A real Mosquitto broker on 127.0.0.1 for one test: started from the calling thread (so inside that
// thread's network namespace), with its configuration, persistence and log in a folder of its own.
// Stop() ends it as an operator would (SIGTERM, persistence saved); Start() brings it back with what it
// kept. With a user given, anonymous clients are refused and only that user's password is accepted.
class BrokerProcess {
public:
    explicit BrokerProcess(int port = 1883, const std::string& user = {}, const std::string& password = {});
    ~BrokerProcess();
    BrokerProcess(const BrokerProcess&) = delete;
    BrokerProcess& operator=(const BrokerProcess&) = delete;

    void Start(); // throws when it does not listen within a few seconds
    void Stop();
    bool Running() const { return process_ != nullptr; }
    int port() const { return port_; }
    std::string Url(const std::string& prefix = {}) const;
    const std::string& folder() const { return folder_; }
    std::string Log() const;

private:
    int port_;
    std::string folder_;
    std::string config_;
    std::unique_ptr<ChildProcess> process_;
};
