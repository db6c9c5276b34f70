/*
 * Copying is left to COM_PORT; sends report success and receives time out at once, leaving count
 * unchanged.
 */
#include "RS485.h"

#include "LinkLimits.h"

RS485::RS485(const RS485& other) : COM_PORT(other) {}

RS485& RS485::operator=(const RS485& other) {
    COM_PORT::operator=(other);
    return *this;
}

TransportResult RS485::versende(char*, int*) {
    return TransportResult::Ok;
}
TransportResult RS485::empfange(char*, int*) {
    return TransportResult::TimedOut;
}
