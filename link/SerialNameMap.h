// Maps the serial port names of the library (COM1, COM2, ...) to device paths of this machine.
#ifndef DRAVLINK_SERIALNAMEMAP_H
#define DRAVLINK_SERIALNAMEMAP_H

#include <string>
#include <vector>

// A path ("/...") is that device. COM<n> (any letter case): the path in DRAVLINK_COM<n> when set, else
// entry n of defaultSerialDevices(). Empty when the name is neither or no device has that number.
std::string serialDevicePath(const char* name);

// The machine's serial devices in a stable order: /dev/serial/by-id (by name), /dev/ttyUSB*,
// /dev/ttyACM*, then /dev/ttyS* ports with hardware (by number); each device once, none that is in use as
// the system console. DRAVLINK_SYSTEM_ROOT, when set, goes in front of /dev, /proc and /sys.
std::vector<std::string> defaultSerialDevices();

#endif
