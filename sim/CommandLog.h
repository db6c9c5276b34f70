#pragma once

#include <string>

// Appends every command text received to a file, one a line, written at once so a test can read it
// as soon as the answer has arrived.
class CommandLog {
public:
    CommandLog() = default;
    ~CommandLog();
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    bool open(const std::string& path, std::string& error);
    void record(const std::string& command);

private:
    int fd_ = -1;
};
