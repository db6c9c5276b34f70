// Bit rates the termios speed constants cannot express.
#ifndef DRAVLINK_SERIALRATE_H
#define DRAVLINK_SERIALRATE_H

// Sets input and output rate of the open terminal fd to baud as given; false when the driver refuses.
bool setArbitraryRate(int fd, unsigned long baud);

#endif
