/*
 * Answers each receive as timed out, leaving buffer and count untouched.
 */
#include "USB.h"

#include "LinkLimits.h"

TransportResult USB::empfange(char*, int*) {
    return TransportResult::TimedOut;
}
