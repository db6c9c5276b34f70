#pragma once
// Where a reader is: the serial devices of the machine by the names a user recognises, and the text that
// names a link and its device. Plain C++: the device list and what a COM<n> name reaches are asked of the
// link library, so the list matches what COM<n> reaches.

#include <string>
#include <vector>

// The machine's serial devices in the library's COM order, console ports left out, each by its stable
// name: the /dev/serial/by-id entry (it holds the adapter's maker and serial number) where there is one,
// else the device path. Windows: each port by its COM name.
std::vector<std::string> ListSerialPorts();

// The by-id name of a device path when one leads to the same device; otherwise the path itself. Other
// link names (network addresses), and every name on Windows, come back unchanged.
std::string StableName(const std::string& linkName);

// The device a COM<n> name reaches today ("" when none); other names come back unchanged.
std::string DeviceOfLink(const std::string& linkName);

// "COM3 (/dev/serial/by-id/usb-..)", "/dev/ttyUSB0", "192.168.1.10": a link name and, for a COM
// name, the device behind it by its stable name (Windows: the COM name alone).
std::string DescribePlace(const std::string& linkName);
