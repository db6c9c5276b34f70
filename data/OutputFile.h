#pragma once

#include "DataStatus.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <sys/types.h>

// Writes a file so that it appears whole or not at all: the bytes go to a hidden file beside the target,
// which takes the target's name only on Commit. Without permission to overwrite, an existing target is
// left alone (checked at Open, and again atomically at Commit).
//
// Only a regular file is ever replaced: an existing target that is anything else (a folder, a named pipe,
// a device, a socket) is refused with what it is, with or without permission to overwrite. A symbolic link
// is followed to the regular file it leads to, which is replaced in its own folder, so that the link stays
// a link (as editors do); a link that leads nowhere or to anything but a regular file is refused. A
// replaced file keeps its permissions. The path "-" is standard output: the bytes are written there on
// Commit.
class OutputFile {
public:
    static constexpr std::string_view kStandardOutput = "-";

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
    // Flushes, syncs and closes the hidden file; on failure discards it and says why.
    DataStatus FinishWriting();
    DataStatus CommitToStandardOutput();

    std::string m_path;   // as the caller named it, for messages
    std::string m_target; // the file that gets the bytes: m_path, or the file a link at m_path leads to
    std::string m_temporary;
    std::FILE* m_file = nullptr;
    bool m_overwrite = false;
    bool m_standardOutput = false;
    std::string m_pending; // the bytes for standard output, until Commit
    int m_writeErrno = 0;
};

// "Cannot write <path>: <why>" for a failed system call's errno, with the matching error kind.
DataStatus WriteFailure(const std::string& path, int errorNumber);
