#pragma once

#include "AnswerFrame.h"
#include "ReaderModel.h"

#include <string>
#include <vector>

// Faults injected for the next N commands they apply to. Line faults (silent, nak, badbcc, nobcc, nostx,
// cut, delay, hangup) count every command; notag, rfoff and badaddr count tag commands only, and
// family:<XYZ> and identify:<TEXT> (the whole answer, %XX for any byte) count identification commands only,
// so a fault waits for the command it is meant for.
// The data faults answer "done" with data that is not what was asked: short[:N], long, badhex and
// wrongblock count block reads only (with @XX only reads from block XX, hex), baduid and shortuid
// inventories only, badresult custom commands only.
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
    // As above, with the command text the data faults look at.
    Effect take(ReaderModel::CommandKind kind, const std::string& command);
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
        Identify,
        Data,
    };
    struct Fault {
        Kind kind;
        std::string name;
        int remaining;
        int delayMs;
        std::string family; // the family, or the whole identification answer
        DataFault data = DataFault::None;
        int shortBlocks = -1;
        int firstBlock = -1; // a block-read fault only for reads from this block; -1 for any
    };

    static bool parseData(const std::string& kind, Fault& fault);
    static bool appliesTo(const Fault& fault, ReaderModel::CommandKind command, const std::string& text);
    static void apply(const Fault& fault, Effect& effect);

    std::vector<Fault> faults_;
};
