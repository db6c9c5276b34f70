// RS-485 bus link: no transport of its own; sends move nothing and nothing is ever received.
#ifndef DRAVLINK_RS485_H
#define DRAVLINK_RS485_H

#include "COM_PORT.h"

class DRAVLINK_API RS485 : public COM_PORT {
public:
    RS485() = default;
    RS485(const RS485& other);
    RS485& operator=(const RS485& other);

    TransportResult versende(char* bytes, int* count) override;
    TransportResult empfange(char* bytes, int* count) override;
};

#endif
