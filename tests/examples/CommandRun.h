#pragma once

#include <string>
#include <vector>

// What a finished command left behind: its exit status (-1 when it did not exit normally) and its
// standard output and error together.
struct CommandResult {
    int status = -1;
    std::string output;
    std::vector<std::string> lines() const;
};

// Runs one shell command line and waits for it.
CommandResult RunCommand(const std::string& commandLine);

// The text as one single-quoted shell word.
std::string ShellQuoted(const std::string& text);
