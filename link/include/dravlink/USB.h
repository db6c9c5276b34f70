// Link without a port: it opens at once, its sends succeed and move nothing, and it never receives.
#ifndef DRAVLINK_USB_H
#define DRAVLINK_USB_H

#include "STXETX.h"

class DRAVLINK_API USB : public STXETX {
public:
    USB() = default;

    // Nothing ever arrives: every read ends as a time-out at once, so no phantom byte enters an answer.
    TransportResult empfange(char* bytes, int* count) override;
};

#endif
