/*
 * Closes the descriptor given to the constructor when the line goes.
 */
#include "HostLine.h"

#include <unistd.h>

HostLine::~HostLine() {
    ::close(fd_);
}
