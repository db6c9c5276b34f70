// The library's own names for the status codes of the public enum (values defined there only).
#ifndef DRAVLINK_STATUSCODES_H
#define DRAVLINK_STATUSCODES_H

#include "USERINST.h"

namespace Status {
constexpr int Ok = DRAVLINK_OK;
constexpr int UnknownError = DRAVLINK_UNKNOWN_ERROR;
constexpr int InvalidName = DRAVLINK_INVALID_NAME;
constexpr int LinkLost = DRAVLINK_LINK_LOST;
constexpr int PortError = DRAVLINK_LINK_LOST; // closePort: nothing to close
constexpr int CannotOpen = DRAVLINK_CANNOT_OPEN;
constexpr int WrongKind = DRAVLINK_WRONG_KIND;
constexpr int Timeout = DRAVLINK_TIMEOUT;
constexpr int ChecksumError = DRAVLINK_CHECKSUM_ERROR;
constexpr int Overflow = DRAVLINK_OVERFLOW;
constexpr int FunctionSpecific = DRAVLINK_FUNCTION_ERROR;
constexpr int NoDevice = DRAVLINK_NO_DEVICE;
constexpr int MissingControl = DRAVLINK_MISSING_CONTROL;
constexpr int NullPointer = DRAVLINK_NULL_POINTER;
constexpr int FileHandle = DRAVLINK_TRANSFER_FAILED;
constexpr int IpNotSet = DRAVLINK_IP_NOT_SET;
constexpr int DeviceError = DRAVLINK_DEVICE_ERROR;
constexpr int Configured = DRAVLINK_CONFIGURED;
constexpr int WrongAddressFormat = DRAVLINK_WRONG_ADDRESS_FORMAT;
constexpr int MissingChecksum = DRAVLINK_MISSING_CHECKSUM;
constexpr int TimeoutAlias = DRAVLINK_TIMEOUT_ALIAS;
constexpr int NotOpen = DRAVLINK_NOT_OPEN;
constexpr int UdpSocket = DRAVLINK_UDP_SOCKET;
} // namespace Status

// What one transfer of a transport came to, and the one place that turns it into a status code for the
// step it ended: an open fails with 102, a clear with 107, a send or receive by what happened.
enum class TransferStep { Open, Close, Send, Receive, Clear, Reconnect };
int statusOf(TransportResult result, TransferStep step);

#endif
