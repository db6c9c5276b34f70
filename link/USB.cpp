#include "USB.h"

namespace {
constexpr int kNothingArrived = 104;
}

int USB::empfange(char*, int*) {
    return kNothingArrived;
}
