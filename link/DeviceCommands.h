// The device server's command line: a TCP connection to its command port that takes setting lines.
#ifndef DRAVLINK_DEVICECOMMANDS_H
#define DRAVLINK_DEVICECOMMANDS_H

// Sends the command lines to the device server at address (its first word, leading zeros allowed),
// dropping what it prints after each. 0 sent; 103 the device could not be reached or took no line.
int sendDeviceCommands(const char* address, const char* const* commands, int count);

#endif
