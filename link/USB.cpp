#include "USB.h"

TransportResult USB::empfange(char*, int*) {
    return TransportResult::TimedOut;
}
