#include "STXETX.h"

#include "LinkClock.h"
#include "StatusCodes.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int kInitialRxCapacity = 10;
constexpr int kMinRxGrowth = 20;
// A raw answer (no control byte first) is collected up to this many bytes.
constexpr int kMaxRawAnswer = 65535;
// Start values of the answer checksum: XOR of the control bytes in front of the data.
constexpr unsigned char kCheckStartStx = 0x01;
constexpr unsigned char kCheckStartAck = 0x07;
constexpr unsigned char kCheckStartSyn = 0x17;

int clampCount(unsigned count) {
    return static_cast<int>(std::min<unsigned>(count, INT_MAX));
}

} // namespace

STXETX::STXETX() : sendTicks(0), rxCapacity(kInitialRxCapacity) {
    rxBuffer = new char[kInitialRxCapacity];
    rxBuffer[0] = '\0';
}

// A copy owns its own receive buffer, so that copies never share or free each other's text.
STXETX::STXETX(const STXETX& other) : USERINST(other), sendTicks(other.sendTicks), rxCapacity(0) {
    rxBuffer = nullptr;
    copyRxBuffer(other);
}

STXETX& STXETX::operator=(const STXETX& other) {
    if (this != &other) {
        char* own = rxBuffer;
        USERINST::operator=(other);
        rxBuffer = own;
        sendTicks = other.sendTicks;
        copyRxBuffer(other);
    }
    return *this;
}

STXETX::~STXETX() {
    delete[] rxBuffer;
}

void STXETX::copyRxBuffer(const STXETX& other) {
    delete[] rxBuffer;
    rxCapacity = other.rxCapacity;
    rxBuffer = new char[rxCapacity];
    std::memcpy(rxBuffer, other.rxBuffer, rxCapacity);
}

int STXETX::stxetxSende(char* data, int length, char* checksum) {
    sendTicks = monotonicMs();
    if (length < 0 || length > kMaxCommandLength) {
        return Status::Overflow; // does not fit the frame buffer: nothing is sent
    }
    if (data == nullptr && length > 0) {
        return Status::NullPointer;
    }
    char frame[kFrameBufferSize];
    frame[0] = kStx;
    if (length > 0) {
        std::memcpy(frame + 1, data, length);
    }
    frame[length + 1] = kEtx;
    char bcc = 0;
    for (int i = 0; i < length + 2; ++i) {
        bcc ^= frame[i];
    }
    frame[length + 2] = bcc;
    if (checksum != nullptr) {
        *checksum = bcc;
    }
    int count = length + 3;
    return versende(frame, &count);
}

int STXETX::stxetxEmpfange() {
    char first = 0;
    const int got = receiveByte(&first);
    if (got == kLinkLost) {
        return kLinkLost;
    }
    if (got != Status::Ok) {
        return Status::Timeout; // rxBuffer keeps the previous answer
    }
    sendTicks = monotonicMs() - sendTicks;
    switch (first) {
    case kStx:
        rxBuffer[0] = '\0';
        return receiveData(0, Status::Ok);
    case kAck:
    case kSyn: {
        char next = first;
        const int gotNext = receiveByte(&next);
        if (gotNext == kLinkLost) {
            return abandonFrame();
        }
        if (gotNext != Status::Ok) {
            next = first;
        }
        storeByte(0, next == kStx ? (first == kAck ? 'A' : 'S') : next);
        return receiveData(1, Status::Ok);
    }
    case kNak:
        storeByte(0, 'N');
        rxBuffer[1] = '\0';
        return Status::Ok;
    default:
        return receiveRaw(first);
    }
}

// Data bytes up to and including ETX; a missing byte notes 109 and goes on to the checksum.
int STXETX::receiveData(int position, int code) {
    while (position == 0 || rxBuffer[position - 1] != kEtx) {
        char byte = 0;
        const int got = receiveByte(&byte);
        if (got == kLinkLost) {
            return abandonFrame();
        }
        if (got != Status::Ok) {
            code = Status::MissingControl;
            break;
        }
        storeByte(position++, byte);
    }
    return receiveChecksum(position, code);
}

// The checksum byte takes the place of the last stored byte (normally ETX), then is cut off.
int STXETX::receiveChecksum(int position, int code) {
    const int last = position > 0 ? position - 1 : 0;
    char bcc = 0;
    const int got = receiveByte(&bcc);
    if (got == kLinkLost) {
        return abandonFrame();
    }
    if (got != Status::Ok) {
        rxBuffer[last] = '\0';
        return Status::MissingChecksum;
    }
    storeByte(last, bcc);
    rxBuffer[last + 1] = '\0';
    if (crcPruefe(rxBuffer, last + 1) != 0) {
        code = Status::ChecksumError;
    }
    rxBuffer[last] = '\0';
    return code;
}

int STXETX::receiveRaw(char first) {
    int position = 0;
    storeByte(position++, first);
    char byte = 0;
    int got = Status::Ok;
    while (position < kMaxRawAnswer && (got = receiveByte(&byte)) == Status::Ok) {
        storeByte(position++, byte);
    }
    if (got == kLinkLost) {
        return abandonFrame();
    }
    rxBuffer[position] = '\0';
    return Status::MissingControl;
}

// A frame broken off by a lost link is no answer: nothing of it may pass for received text.
int STXETX::abandonFrame() {
    rxBuffer[0] = '\0';
    return kLinkLost;
}

// Keeps room for the byte and a terminator behind it.
void STXETX::storeByte(int position, char byte) {
    if (position + 1 >= rxCapacity) {
        const int grown = rxCapacity + std::max(kMinRxGrowth, rxCapacity / 2);
        char* larger = new char[grown];
        std::memcpy(larger, rxBuffer, rxCapacity);
        delete[] rxBuffer;
        rxBuffer = larger;
        rxCapacity = grown;
    }
    rxBuffer[position] = byte;
}

int STXETX::receiveByte(char* byte) {
    int one = 1;
    return empfange(byte, &one);
}

// text holds the answer with the received checksum as its last character. A leading A or S stands
// for the ACK or SYN in front of STX, whose bytes the start value folds in.
int STXETX::crcPruefe(const char* text, int length) {
    if (length < 1) {
        return 1;
    }
    unsigned char check = kCheckStartStx;
    int i = 0;
    if (text[0] == 'S') {
        check = kCheckStartSyn;
        i = 1;
    } else if (text[0] == 'A') {
        check = kCheckStartAck;
        i = 1;
    }
    for (; i < length - 1; ++i) {
        check ^= static_cast<unsigned char>(text[i]);
    }
    return check == static_cast<unsigned char>(text[length - 1]) ? 0 : 1;
}

int STXETX::steuerZeichen(char* c) {
    switch (*c) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x06:
    case 0x15:
    case 0x16:
        return 1;
    default:
        return 0;
    }
}

int STXETX::aktEmpfPuffer() {
    return rxCapacity;
}

int STXETX::protokollSchicht_schreibeRohdatenNachBasis(char* bytes, unsigned count) {
    int n = clampCount(count);
    return versende(bytes, &n);
}

int STXETX::protokollSchicht_empfangeRohdatenVonBasis(char* bytes, unsigned count) {
    int n = clampCount(count);
    return empfange(bytes, &n);
}

int STXETX::aktEmpfDatLaenge() {
    return static_cast<int>(std::strlen(rxBuffer));
}
int STXETX::versende(char*, int*) {
    return 0;
}
int STXETX::empfange(char*, int*) {
    return 0;
}
