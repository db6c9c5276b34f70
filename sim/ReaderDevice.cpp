/*
 * Turns one received frame into the reply for the line: log it, check it, pick a fault, ask the
 * model, frame the answer. A bad checksum is answered before faults_.take(), so the fault plan
 * does not see that frame.
 */
#include "ReaderDevice.h"

#include "AnswerFrame.h"

ReaderDevice::ReaderDevice(const std::string& family, const TagMemory& memory, TemperatureSource temperature,
                           int minLoadMs)
    : temperature_(std::move(temperature)), tag_(memory, temperature_, minLoadMs), model_(family, tag_) {}

DeviceReply ReaderDevice::onFrame(const std::string& command, bool checksumOk, int64_t nowMs) {
    log_.record(command);
    if (!checksumOk) {
        return DeviceReply{AnswerFrame::nak()};
    }
    FaultPlan::Effect effect = faults_.take(ReaderModel::classify(command), command);
    if (effect.hangUp) {
        return DeviceReply{{}, 0, true};
    }
    // The model runs even when the answer is kept silent, so field and tag still change.
    ReaderAnswer answer = model_.handle(command, nowMs, effect.content);
    if (effect.silent) {
        return DeviceReply{{}, effect.delayMs};
    }
    std::string bytes = answer.nak ? AnswerFrame::nak() : AnswerFrame::framed(answer.data, effect.wire);
    return DeviceReply{bytes, effect.delayMs};
}
