#pragma once

#include "DataStatus.h"

#include <cstdio>
#include <string>
#include <string_view>

// Writes a file so that it appears whole or not at all: the bytes go to a hidden file beside the target,
// which takes the target's name only on Commit. Without permission to overwrite, an existing target is
// left alone (checked at Open, and again atomically at Commit).
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    DataStatus Open(const std::string& path, bool overwrite);
    // Write errors are kept and reported by Commit.
    void Write(std::string_view bytes);
    DataStatus Commit();

    // Open, Write and Commit at once.
    static DataStatus WriteWhole(const std::string& path, std::string_view bytes, bool overwrite);

private:
    void Discard();

    std::string m_path;
    std::string m_temporary;
    std::FILE* m_file = nullptr;
    bool m_overwrite = false;
    int m_writeErrno = 0;
};

// "Cannot write <path>: <why>" for a failed system call's errno, with the matching error kind.
DataStatus WriteFailure(const std::string& path, int errorNumber);
