// Serial transport: opens a serial device by its port name (see SerialNameMap) and moves the frame
// layer's bytes, waiting at most the link's timeout for the bytes of each read.
#ifndef DRAVLINK_COM_PORT_H
#define DRAVLINK_COM_PORT_H

#include "STXETX.h"

class DRAVLINK_API COM_PORT : public STXETX {
public:
    COM_PORT();
    // A copy takes the settings; the device stays with the original and the copy starts closed.
    COM_PORT(const COM_PORT& other);
    COM_PORT& operator=(const COM_PORT& other);
    ~COM_PORT() override;

    TransportResult oeffneAnschluss(char* name) override;
    bool konfig() override;
    TransportResult versende(char* bytes, int* count) override;
    TransportResult empfange(char* bytes, int* count) override;
    TransportResult leerePuffer() override;
    TransportResult trenneAnschluss() override;

private:
    int puffersStatus(int* inQueue, int* outQueue);
    bool deviceReady();
    bool reopenDevice();
    bool restoreDevice();
    TransportResult lost();

    struct Device; // the serial device, defined with the transport
    Device* device;
};

#endif
