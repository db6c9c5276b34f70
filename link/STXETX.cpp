#include "STXETX.h"

#include "FrameBytes.h"
#include "LinkClock.h"
#include "StatusCodes.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int kInitialRxCapacity = 10;
constexpr int kMinRxGrowth = 20;
// The answer deadline counts the longest frame (lead byte, STX, text, ETX, BCC) at 10 bits a byte, on
// links without a serial rate of their own at the slowest common rate.
constexpr unsigned long long kLongestFrame = DRAVLINK_MAX_ANSWER_LENGTH + 4;
constexpr unsigned long long kBitsPerByte = 10;
constexpr unsigned long kNominalRate = 9600;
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
        return DRAVLINK_OVERFLOW; // does not fit the frame buffer: nothing is sent
    }
    if (data == nullptr && length > 0) {
        return DRAVLINK_NULL_POINTER;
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
    return statusOf(versende(frame, &count), TransferStep::Send);
}

int STXETX::stxetxEmpfange() {
    const long deadline = answerDeadline();
    char first = 0;
    const TransportResult got = receiveByte(&first, deadline);
    if (got != TransportResult::Ok) {
        return statusOf(got, TransferStep::Receive); // rxBuffer keeps the previous answer
    }
    sendTicks = monotonicMs() - sendTicks;
    switch (first) {
    case kStx:
        rxBuffer[0] = '\0';
        return receiveData(0, deadline);
    case kAck:
    case kSyn: {
        char next = first;
        const TransportResult gotNext = receiveByte(&next, deadline);
        if (gotNext == TransportResult::TimedOut) {
            next = first;
        } else if (gotNext != TransportResult::Ok) {
            return breakOff(gotNext, 0, deadline);
        }
        storeByte(0, next == kStx ? (first == kAck ? 'A' : 'S') : next);
        return receiveData(1, deadline);
    }
    case kNak:
        storeByte(0, 'N');
        rxBuffer[1] = '\0';
        return DRAVLINK_OK;
    default:
        return receiveRaw(first, deadline);
    }
}

// The latest end of one answer: the link's timeout and the wire time of the longest frame.
long STXETX::answerDeadline() const {
    const unsigned long long rate = baud > 0 ? baud : kNominalRate;
    const unsigned long long wireMs = (kLongestFrame * kBitsPerByte * 1000ULL + rate - 1) / rate;
    return monotonicMs() + static_cast<long>(timeout) + static_cast<long>(wireMs);
}

// Data bytes up to and including ETX.
int STXETX::receiveData(int position, long deadline) {
    while (position == 0 || rxBuffer[position - 1] != kEtx) {
        if (position > DRAVLINK_MAX_ANSWER_LENGTH) {
            resetRxBuffer();
            return DRAVLINK_OVERFLOW;
        }
        char byte = 0;
        const TransportResult got = receiveByte(&byte, deadline);
        if (got != TransportResult::Ok) {
            return breakOff(got, position, deadline);
        }
        storeByte(position++, byte);
    }
    return receiveChecksum(position, deadline);
}

// A frame that stops before its ETX: cut short by a reader that fell silent (109, the data received are
// its text), still arriving at the deadline (104), or broken off by a lost link (no text at all).
int STXETX::breakOff(TransportResult got, int position, long deadline) {
    if (got == TransportResult::TimedOut && monotonicMs() < deadline) {
        rxBuffer[position] = '\0';
        return DRAVLINK_MISSING_CONTROL;
    }
    resetRxBuffer();
    return statusOf(got, TransferStep::Receive);
}

// The checksum byte takes the place of the ETX, then is cut off. A frame that ends after its ETX
// without one is still an answer ("missing checksum").
int STXETX::receiveChecksum(int position, long deadline) {
    const int last = position - 1;
    char bcc = 0;
    const TransportResult got = receiveByte(&bcc, deadline);
    if (got == TransportResult::TimedOut) {
        rxBuffer[last] = '\0';
        return DRAVLINK_MISSING_CHECKSUM;
    }
    if (got != TransportResult::Ok) {
        resetRxBuffer();
        return statusOf(got, TransferStep::Receive);
    }
    storeByte(last, bcc);
    rxBuffer[last + 1] = '\0';
    const int code = crcPruefe(rxBuffer, last + 1) != 0 ? DRAVLINK_CHECKSUM_ERROR : DRAVLINK_OK;
    rxBuffer[last] = '\0';
    return code;
}

int STXETX::receiveRaw(char first, long deadline) {
    int position = 0;
    storeByte(position++, first);
    char byte = 0;
    TransportResult got = TransportResult::Ok;
    while (position < DRAVLINK_MAX_ANSWER_LENGTH &&
           (got = receiveByte(&byte, deadline)) == TransportResult::Ok) {
        storeByte(position++, byte);
    }
    if (got != TransportResult::Ok && (got != TransportResult::TimedOut || monotonicMs() >= deadline)) {
        resetRxBuffer();
        return statusOf(got, TransferStep::Receive);
    }
    rxBuffer[position] = '\0';
    return DRAVLINK_MISSING_CONTROL;
}

// After a failed answer the buffer goes back to its first size: a hostile peer leaves no memory behind.
void STXETX::resetRxBuffer() {
    if (rxCapacity != kInitialRxCapacity) {
        delete[] rxBuffer;
        rxBuffer = new char[kInitialRxCapacity];
        rxCapacity = kInitialRxCapacity;
    }
    rxBuffer[0] = '\0';
}

// Keeps room for the byte and a terminator behind it, up to the largest receive capacity.
void STXETX::storeByte(int position, char byte) {
    if (position + 1 >= rxCapacity) {
        const int grown = std::min(kMaxReceiveCapacity, rxCapacity + std::max(kMinRxGrowth, rxCapacity / 2));
        char* larger = new char[grown];
        std::memcpy(larger, rxBuffer, rxCapacity);
        delete[] rxBuffer;
        rxBuffer = larger;
        rxCapacity = grown;
    }
    rxBuffer[position] = byte;
}

// One byte within the link's timeout, but never past the answer's deadline.
TransportResult STXETX::receiveByte(char* byte, long deadline) {
    const long left = deadline - monotonicMs();
    if (left <= 0) {
        return TransportResult::TimedOut;
    }
    const unsigned linkTimeout = timeout;
    if (static_cast<unsigned long>(left) < linkTimeout) {
        timeout = static_cast<unsigned>(left);
    }
    int one = 1;
    const TransportResult got = empfange(byte, &one);
    timeout = linkTimeout;
    return got;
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
    return statusOf(versende(bytes, &n), TransferStep::Send);
}

int STXETX::protokollSchicht_empfangeRohdatenVonBasis(char* bytes, unsigned count) {
    int n = clampCount(count);
    return statusOf(empfange(bytes, &n), TransferStep::Receive);
}

int STXETX::aktEmpfDatLaenge() {
    return static_cast<int>(std::strlen(rxBuffer));
}
TransportResult STXETX::versende(char*, int*) {
    return TransportResult::Ok;
}
TransportResult STXETX::empfange(char*, int*) {
    return TransportResult::TimedOut;
}
