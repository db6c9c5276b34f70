#include "StatusCodes.h"

// Rows: the step; columns: timed out, link lost, failed.
int statusOf(TransportResult result, TransferStep step) {
    struct Codes {
        int timedOut;
        int linkLost;
        int failed;
    };
    static constexpr Codes kByStep[] = {
        /* Open      */ {Status::CannotOpen, Status::CannotOpen, Status::CannotOpen},
        /* Close     */ {Status::LinkLost, Status::LinkLost, Status::LinkLost},
        /* Send      */ {Status::FileHandle, Status::LinkLost, Status::FileHandle},
        /* Receive   */ {Status::Timeout, Status::LinkLost, Status::FileHandle},
        /* Clear     */ {Status::FunctionSpecific, Status::FunctionSpecific, Status::FunctionSpecific},
        /* Reconnect */ {Status::FunctionSpecific, Status::FunctionSpecific, Status::FunctionSpecific},
    };
    const Codes& codes = kByStep[static_cast<int>(step)];
    switch (result) {
    case TransportResult::Ok:
        return Status::Ok;
    case TransportResult::TimedOut:
        return codes.timedOut;
    case TransportResult::LinkLost:
        return codes.linkLost;
    case TransportResult::Failed:
    default:
        return codes.failed;
    }
}
