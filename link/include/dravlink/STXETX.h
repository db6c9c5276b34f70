// Frame layer of every link: wraps a command in STX/ETX with an XOR checksum and takes answer frames
// apart byte by byte. It reaches the transport below only through versende() and empfange().
#ifndef DRAVLINK_STXETX_H
#define DRAVLINK_STXETX_H

#include "USERINST.h"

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
    TransportResult versende(char* bytes, int* count) override;
    TransportResult empfange(char* bytes, int* count) override;

    // Bytes allocated for rxBuffer.
    int receiveCapacity() const { return rxCapacity; }

    long sendTicks;

private:
    int crcPruefe(const char* text, int length);
    int steuerZeichen(char* c);
    int aktEmpfPuffer();
    long answerDeadline() const;
    TransportResult receiveByte(char* byte, long deadline);
    int breakOff(TransportResult got, int position, long deadline);
    void resetRxBuffer();
    void storeByte(int position, char byte);
    int receiveData(int position, long deadline);
    int receiveChecksum(int position, long deadline);
    int receiveRaw(char first, long deadline);
    void copyRxBuffer(const STXETX& other);

    int rxCapacity;
};

#endif
