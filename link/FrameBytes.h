// Control bytes and sizes of the frame protocol (STXETX).
#ifndef DRAVLINK_FRAMEBYTES_H
#define DRAVLINK_FRAMEBYTES_H

#include "dravlink.h"

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kSyn = 0x16;
// The frame buffer holds STX, the command, ETX and the checksum.
constexpr int kFrameBufferSize = 1000;
constexpr int kMaxCommandLength = kFrameBufferSize - 3;
// The receive buffer never grows beyond the longest answer text, its ETX and a terminator.
constexpr int kMaxReceiveCapacity = DRAVLINK_MAX_ANSWER_LENGTH + 2;

#endif
