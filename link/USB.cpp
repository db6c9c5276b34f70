#include "USB.h"

#include "StatusCodes.h"

namespace {
constexpr int kNothingArrived = Status::Timeout;
}

int USB::empfange(char*, int*) {
    return kNothingArrived;
}
