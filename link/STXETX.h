// Frame layer of every link: wraps a command in STX/ETX with an XOR checksum and takes answer frames
// apart byte by byte. It reaches the transport below only through versende() and empfange().
#ifndef DRAVLINK_STXETX_H
#define DRAVLINK_STXETX_H

#include "StatusCodes.h"
#include "USERINST.h"

// Control bytes of the frame protocol.
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kSyn = 0x16;
// The frame buffer holds STX, the command, ETX and the checksum.
constexpr int kFrameBufferSize = 1000;
constexpr int kMaxCommandLength = kFrameBufferSize - 3;
// Transport result that ends a receive at once: the link itself is gone (a hang-up, an unplugged
// adapter). Any other failure counts as a byte that did not arrive in time.
constexpr int kLinkLost = Status::PortError;

class DRAVLINK_API STXETX : public USERINST {
public:
    STXETX();
    STXETX(const STXETX& other);
    STXETX& operator=(const STXETX& other);
    ~STXETX() override;

    int stxetxSende(char* data, int length, char* checksum) override;
    int stxetxEmpfange() override;
    int protokollSchicht_schreibeRohdatenNachBasis(char* bytes, unsigned count) override;
    int protokollSchicht_empfangeRohdatenVonBasis(char* bytes, unsigned count) override;
    int aktEmpfDatLaenge() override;
    int versende(char* bytes, int* count) override;
    int empfange(char* bytes, int* count) override;

    long sendTicks;

private:
    int crcPruefe(const char* text, int length);
    int steuerZeichen(char* c);
    int aktEmpfPuffer();
    int receiveByte(char* byte);
    int abandonFrame();
    void storeByte(int position, char byte);
    int receiveData(int position, int code);
    int receiveChecksum(int position, int code);
    int receiveRaw(char first);
    void copyRxBuffer(const STXETX& other);

    int rxCapacity;
};

#endif
