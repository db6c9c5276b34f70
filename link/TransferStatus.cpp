/*
 * Turns the result of a transport call into the library's status code, which depends on the step
 * under way: a time-out gives DRAVLINK_TIMEOUT for Receive but DRAVLINK_TRANSFER_FAILED for Send.
 */
#include "StatusCodes.h"

// Rows: the step; columns: timed out, link lost, failed.
int statusOf(TransportResult result, TransferStep step) {
    struct Codes {
        int timedOut;
        int linkLost;
        int failed;
    };
    static constexpr Codes kByStep[] = {
        /* Open      */ {DRAVLINK_CANNOT_OPEN, DRAVLINK_CANNOT_OPEN, DRAVLINK_CANNOT_OPEN},
        /* Close     */ {DRAVLINK_LINK_LOST, DRAVLINK_LINK_LOST, DRAVLINK_LINK_LOST},
        /* Send      */ {DRAVLINK_TRANSFER_FAILED, DRAVLINK_LINK_LOST, DRAVLINK_TRANSFER_FAILED},
        /* Receive   */ {DRAVLINK_TIMEOUT, DRAVLINK_LINK_LOST, DRAVLINK_TRANSFER_FAILED},
        /* Clear     */ {DRAVLINK_FUNCTION_ERROR, DRAVLINK_FUNCTION_ERROR, DRAVLINK_FUNCTION_ERROR},
        /* Reconnect */ {DRAVLINK_FUNCTION_ERROR, DRAVLINK_FUNCTION_ERROR, DRAVLINK_FUNCTION_ERROR},
    };
    // The step's numeric value is the row index and is not checked, so the rows must keep the
    // order of TransferStep, and a new step needs its own row.
    const Codes& codes = kByStep[static_cast<int>(step)];
    switch (result) {
    case TransportResult::Ok:
        return DRAVLINK_OK;
    case TransportResult::TimedOut:
        return codes.timedOut;
    case TransportResult::LinkLost:
        return codes.linkLost;
    case TransportResult::Failed:
    default:
        return codes.failed;
    }
}
