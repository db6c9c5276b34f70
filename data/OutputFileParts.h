#pragma once
// What the Linux and the Windows OutputFile share (OutputFileShared.cpp): the pieces of a path, the name
// of the hidden file beside the target, and the sentence of a refusal.

#include "DataStatus.h"

#include <string>

namespace OutputFileParts {

// The folder of a path ("." for a bare name); Windows also splits at a backslash.
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);
// A name beside `target`, hidden and new to this process: ".NAME.PID.N.tmp".
std::string TemporaryNameFor(const std::string& target);
// What a file that is not a regular file is, as a refusal names it ("a folder", "a named pipe (FIFO)", ...).
std::string KindOf(unsigned mode);
// "Cannot write <path>: <reason>".
DataStatus Refused(const std::string& path, const std::string& reason);

} // namespace OutputFileParts
