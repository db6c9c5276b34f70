/*
 * Runs shell commands in a child process, returning their exit status with standard output and
 * error merged, and offers helpers to split that output and quote arguments.
 */
#include "CommandRun.h"

#include "ChildProcess.h"

#include <sstream>

std::vector<std::string> CommandResult::lines() const {
    std::vector<std::string> result;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

CommandResult RunCommand(const std::string& commandLine) {
    ChildOptions options;
    options.out = ChildStream::Pipe;
    options.err = ChildStream::Out;
    ChildProcess shell({"/bin/sh", "-c", commandLine}, options);
    CommandResult result;
    // Output is drained before the wait, as a child facing a full pipe would block and not exit.
    result.output = shell.ReadOut();
    result.status = shell.Wait();
    return result;
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // A quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
        // added and the word reopened: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}
