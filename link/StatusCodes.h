// What one transfer of a transport came to, and the one place that turns it into a status code (the
// public enum of dravlink.h) for the step it ended: an open fails with 102, a clear with 107, a send or
// receive by what happened.
#ifndef DRAVLINK_STATUSCODES_H
#define DRAVLINK_STATUSCODES_H

#include "LinkLimits.h"

enum class TransferStep { Open, Close, Send, Receive, Clear, Reconnect };
int statusOf(TransportResult result, TransferStep step);

#endif
