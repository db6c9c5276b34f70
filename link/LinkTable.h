// The process-wide table of open links, shared by the exported functions of the library.
#ifndef DRAVLINK_LINKTABLE_H
#define DRAVLINK_LINKTABLE_H

#include "LinkLimits.h"
#include "PortName.h"
#include "USERINST.h"

#include <mutex>
#include <string>

constexpr int kMaxLinks = 100;
constexpr int kNotFound = -2;

// Open links occupy slots 0 to instCount-1. Several threads may each drive their own port: whoever reads
// or changes the table holds linkTableMutex (a link itself belongs to the one thread using its port).
extern USERINST* instTable[kMaxLinks];
extern int instCount;
std::recursive_mutex& linkTableMutex();
// Held while deviceList and devs are cleared, filled or read (taken before linkTableMutex when both are).
std::recursive_mutex& deviceListMutex();
// Held while response is written.
std::mutex& responseMutex();

// True for a missing port name: null or the all-ones pointer value (also its 32-bit form).
bool isMissingName(const char* name);
PortKind portKind(const char* name);
// The form a name is stored in and looked up by: a device path ("/...") is kept whole, a serial name
// keeps its first five characters, a USB name its first four, a network name its first word (at most 15
// characters), any other name itself.
std::string storedName(const char* name);
// Slot of the link stored under the stored form of name, without regard to case; kNotFound otherwise.
int findInstance(const char* name);
// The open link of that name, or null (also for a missing name).
USERINST* findLink(const char* name);
// The system's reason for the last failed open or transfer of each link name ("Permission denied:
// /dev/ttyUSB0"); it outlives the link, so that a failed open can still be explained.
void noteFailureReason(const char* storedName, const std::string& reason);
void forgetFailureReason(const char* storedName);
std::string failureReasonOf(const char* name);
// How often each link name's device or connection was made again by the library itself after it went
// away, since the name was last opened.
void noteLinkRestored(const char* storedName);
void forgetLinkRestorations(const char* storedName);
unsigned long linkRestorationsOf(const char* name);
// Sets the first 100 bytes of deviceList to 0 and every devs entry to the all-ones pointer.
void clearDeviceLists();

#endif
