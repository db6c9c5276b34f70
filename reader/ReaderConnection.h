#pragma once
// Connecting the reader on a link named any way the user can name it, for the window and the command-line
// program alike. Runs on the thread that owns the session.

#include <string>

class CReader;

struct ConnectOutcome {
    bool found = false;
    std::string readerName; // "TORVEXA RKB", in the program's 8-bit code page
    std::string reason;     // why nothing was connected, for the user ("Not Found" when nothing tells)
    bool noDevice = false;  // nothing is there under that name: a scan passes over it without a word
};

// linkName: "COM<n>" (connected by the scan of that port), a serial device path ("/dev/...") or a network
// reader's address.
ConnectOutcome ConnectReader(CReader& reader, const std::string& linkName);
