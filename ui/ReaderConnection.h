#pragma once
// Connecting the reader on a link named any way the user can name it. Runs on the reader thread.

#include <string>

class CReader;

struct ConnectOutcome {
    bool found = false;
    std::string readerName; // "TORVEXA RKB", in the program's 8-bit code page
    std::string reason;     // why nothing was connected, for the user
    bool noDevice = false;  // nothing is there under that name: a scan passes over it without a word
};

// linkName: "COM<n>", a serial device path ("/dev/...") or a network reader's address.
ConnectOutcome ConnectReader(CReader& reader, const std::string& linkName);
