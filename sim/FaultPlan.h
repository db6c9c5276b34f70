#pragma once

#include "AnswerFrame.h"
#include "ReaderModel.h"

#include <string>
#include <vector>

// Faults injected for the next N commands they apply to. Line faults (silent, nak, badbcc, nobcc, nostx,
// cut, delay, hangup) count every command; notag, rfoff and badaddr count tag commands only, and
// family:<XYZ> and identify:<TEXT> (the whole answer, %XX for any byte) count identification commands only,
// so a fault waits for the command it is meant for.
class FaultPlan {
public:
    struct Effect {
        bool silent = false;
        bool hangUp = false;
        int delayMs = 0;
        WireFault wire = WireFault::Normal;
        ContentFaults content;
    };

    // kind as on the control line ("delay:250", "family:XYZ", ...); count >= 1.
    bool add(const std::string& kind, int count, std::string& error);
    void clear() { faults_.clear(); }
    // The faults that act on this command; their counts go down by one.
    Effect take(ReaderModel::CommandKind kind);
    std::string describe() const;

private:
    enum class Kind {
        Silent,
        Nak,
        BadBcc,
        NoBcc,
        NoStx,
        Cut,
        Delay,
        HangUp,
        NoTag,
        RfOff,
        BadAddr,
        Family,
        Identify
    };
    struct Fault {
        Kind kind;
        std::string name;
        int remaining;
        int delayMs;
        std::string family; // the family, or the whole identification answer
    };

    static bool appliesTo(Kind fault, ReaderModel::CommandKind command);
    static void apply(const Fault& fault, Effect& effect);

    std::vector<Fault> faults_;
};
