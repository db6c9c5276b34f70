#pragma once

#include <memory>
#include <string>

// The reader session's way to its reader: the link library's port functions, for the one port the session
// uses. Statuses are the library's (dravlink.h): 0 done, negative or above 100 a failure of the link.
class ReaderLink {
public:
    virtual ~ReaderLink() = default;

    // Opens the port by the library's name for it (COM<n>, a device path, a network address); the other
    // calls concern the port last named here.
    virtual int Open(const std::string& name) = 0;
    virtual int Close() = 0;
    virtual int SetBaud(unsigned long baud) = 0;
    virtual int SetTimeout(unsigned milliseconds) = 0;
    // Drops what the port received unasked; the library also makes a lost link again here when it can.
    virtual int ClearBuffer() = 0;
    // One command and its answer. answer receives the answer's text (up to its first NUL, at most
    // capacity - 1 characters) when the status carries one (dravlink_carries_text), else is left empty.
    virtual int Request(const std::string& command, std::string& answer, int capacity) = 0;
    // The system's reason for the last failed open or transfer; empty when there is none.
    virtual std::string LastReason() = 0;
    // How often the library made the link again by itself since the port was opened; 0 when unknown.
    virtual unsigned long Restorations() = 0;
};

// The link library itself (libdravlink).
std::unique_ptr<ReaderLink> MakeDravlinkLink();
