/*
 * Holds the texts for each status code in one constant table, so that the exported functions and
 * the link objects draw on the same rows. Lookups go by the code in the row, not by position, so
 * the rows may stand in any order. The link slots are a numbering of their own: 0 to 17 are each
 * used once, and the three rows with -1 have none. The array length is fixed by kStatusTextRows,
 * which must grow with a new row.
 */
#include "StatusTexts.h"

#include "StatusCodes.h"

// Slots of the link texts follow the order hosts of the classes know: 100, 101, 102, 103, 104, 106,
// 107, 105, 111, 108, 110, 109, 114, 113, 112, 115, 116, 0.
const StatusTextRow kStatusTextTable[kStatusTextRows] = {
    {DRAVLINK_OK, "operation succesful", true, "OK!", 17, false},
    {DRAVLINK_INVALID_NAME, "invalid port name", true, "Invalid portname", 0, true},
    {DRAVLINK_LINK_LOST, "port error", true, "Port not opened", 1, true},
    {DRAVLINK_CANNOT_OPEN, "invalid port name or port already open", true,
     "Invalid port Name or Port allready opened", 2, true},
    {DRAVLINK_WRONG_KIND, "wrong kind of port", true, "Wrong kind of port", 3, true},
    {DRAVLINK_TIMEOUT, "timeout", true, "Timeout!", 4, true},
    {DRAVLINK_CHECKSUM_ERROR, "checksum error", true, "Checksum Error", 7, true},
    {DRAVLINK_OVERFLOW, "overflow error", true, "Overflow error", 5, true},
    {DRAVLINK_FUNCTION_ERROR, "Function specific error", false, "Function specific error", 6, false},
    {DRAVLINK_NO_DEVICE, "no device found!", true, "No device found!", 9, true},
    {DRAVLINK_MISSING_CONTROL, "missing control character", true, "Wrong protocol specifier", 11, true},
    {DRAVLINK_NULL_POINTER, "null pointer exception", true, "Nullpointer exeption", 10, true},
    {DRAVLINK_TRANSFER_FAILED, "file handle error!", true, "file handle or memory error!", 8, true},
    {DRAVLINK_IP_NOT_SET, "IP not correctly set", true, "IP-Adress not correctly set", 14, true},
    {DRAVLINK_DEVICE_ERROR, "device error", true, "Device not correctly reset", 13, true},
    {DRAVLINK_CONFIGURED, "operation succesful", true, "Device succsessfully configured", 12, true},
    {DRAVLINK_WRONG_ADDRESS_FORMAT, "wrong address format", true, "Wrong IP adress format", 15, true},
    {DRAVLINK_MISSING_CHECKSUM, "missing checksum", false, "", 16, true},
    {DRAVLINK_NOT_OPEN, "Port is not opened!", false, "Port is not opened!", -1, false},
    {DRAVLINK_UDP_SOCKET, "UDP-Socket error!", false, "UDP-Socket error!", -1, false},
    {DRAVLINK_UNKNOWN_ERROR, kUnknownStatusText, false, kUnknownStatusText, -1, false},
};

int statusTextRowOf(int code) {
    // The alias has no row of its own, so it is translated before the search.
    if (code == DRAVLINK_TIMEOUT_ALIAS) {
        code = DRAVLINK_TIMEOUT;
    }
    for (int row = 0; row < kStatusTextRows; ++row) {
        if (kStatusTextTable[row].code == code) {
            return row;
        }
    }
    return -1;
}

int reportedStatus(int code) {
    // Only the returned number changes here. The three codes keep their own rows, so the text has
    // to be looked up with the original code; after this conversion the row of plain success would
    // be found and the remark lost.
    const bool successWithRemark = code == DRAVLINK_CONFIGURED || code == DRAVLINK_WRONG_ADDRESS_FORMAT ||
                                   code == DRAVLINK_MISSING_CHECKSUM;
    return successWithRemark ? DRAVLINK_OK : code;
}
