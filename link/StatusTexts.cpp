#include "StatusTexts.h"

#include "StatusCodes.h"

// Slots of the link texts follow the order hosts of the classes know: 100, 101, 102, 103, 104, 106,
// 107, 105, 111, 108, 110, 109, 114, 113, 112, 115, 116, 0.
const StatusTextRow kStatusTextTable[kStatusTextRows] = {
    {Status::Ok, "operation succesful", true, "OK!", 17, false},
    {Status::InvalidName, "invalid port name", true, "Invalid portname", 0, true},
    {Status::LinkLost, "port error", true, "Port not opened", 1, true},
    {Status::CannotOpen, "invalid port name or port already open", true,
     "Invalid port Name or Port allready opened", 2, true},
    {Status::WrongKind, "wrong kind of port", true, "Wrong kind of port", 3, true},
    {Status::Timeout, "timeout", true, "Timeout!", 4, true},
    {Status::ChecksumError, "checksum error", true, "Checksum Error", 7, true},
    {Status::Overflow, "overflow error", true, "Overflow error", 5, true},
    {Status::FunctionSpecific, "Function specific error", false, "Function specific error", 6, false},
    {Status::NoDevice, "no device found!", true, "No device found!", 9, true},
    {Status::MissingControl, "missing control character", true, "Wrong protocol specifier", 11, true},
    {Status::NullPointer, "null pointer exception", true, "Nullpointer exeption", 10, true},
    {Status::FileHandle, "file handle error!", true, "file handle or memory error!", 8, true},
    {Status::IpNotSet, "IP not correctly set", true, "IP-Adress not correctly set", 14, true},
    {Status::DeviceError, "device error", true, "Device not correctly reset", 13, true},
    {Status::Configured, "operation succesful", true, "Device succsessfully configured", 12, true},
    {Status::WrongAddressFormat, "wrong address format", true, "Wrong IP adress format", 15, true},
    {Status::MissingChecksum, "missing checksum", false, "", 16, true},
    {Status::NotOpen, "Port is not opened!", false, "Port is not opened!", -1, false},
    {Status::UdpSocket, "UDP-Socket error!", false, "UDP-Socket error!", -1, false},
    {Status::UnknownError, kUnknownStatusText, false, kUnknownStatusText, -1, false},
};

int statusTextRowOf(int code) {
    if (code == Status::TimeoutAlias) {
        code = Status::Timeout;
    }
    for (int row = 0; row < kStatusTextRows; ++row) {
        if (kStatusTextTable[row].code == code) {
            return row;
        }
    }
    return -1;
}

int reportedStatus(int code) {
    const bool successWithRemark =
        code == Status::Configured || code == Status::WrongAddressFormat || code == Status::MissingChecksum;
    return successWithRemark ? Status::Ok : code;
}
