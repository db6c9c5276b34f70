// RS-485 bus link: no transport of its own; sends and receives move nothing.
#ifndef DRAVLINK_RS485_H
#define DRAVLINK_RS485_H

#include "COM_PORT.h"

class DRAVLINK_API RS485 : public COM_PORT {
public:
    RS485() = default;
    RS485(const RS485& other);
    RS485& operator=(const RS485& other);

    int versende(char* bytes, int* count) override;
    int empfange(char* bytes, int* count) override;
};

#endif
