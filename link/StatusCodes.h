// Status codes returned by every operation of the library (texts in ErrorTexts.cpp and USERINST).
#ifndef DRAVLINK_STATUSCODES_H
#define DRAVLINK_STATUSCODES_H

namespace Status {
constexpr int Ok = 0;
constexpr int UnknownError = 1; // a serial port that cannot be opened again after a rate change
constexpr int InvalidName = 100;
constexpr int PortError = 101;
constexpr int CannotOpen = 102;
constexpr int WrongKind = 103;
constexpr int Timeout = 104;
constexpr int ChecksumError = 105;
constexpr int Overflow = 106;
constexpr int FunctionSpecific = 107;
constexpr int NoDevice = 108;
constexpr int MissingControl = 109;
constexpr int NullPointer = 110;
constexpr int FileHandle = 111;
constexpr int IpNotSet = 112;
constexpr int DeviceError = 113;
constexpr int Configured = 114;
constexpr int WrongAddressFormat = 115;
constexpr int MissingChecksum = 116;
constexpr int TimeoutAlias = -1;
constexpr int NotOpen = -2;
constexpr int UdpSocket = -3;
} // namespace Status

#endif
