/*
 * Converts samples, limit codes and adjustment steps to picofarads; samples and limits share the
 * calibration and the differential setting.
 */
#include "CapacitanceChannel.h"

namespace {
constexpr int kSampleToCode = 16; // 8-bit sample scaled to the 12-bit range
constexpr double kPicofaradPerCount = 0.001;
constexpr double kLimitDivisorDifferential = 1000.0;
constexpr double kLimitDivisorSingleEnded = 500.0;
constexpr double kAdjustStepPicofarad = 0.18;
} // namespace

double CapacitanceChannel::Picofarad(int raw) const {
    const int code = raw * kSampleToCode;
    // With offset 0 and factor 3, raw 100 gives 1600 / 3 = 533; calibration 33 and single-ended
    // then make 1000 counts, 1.0 pF.
    const int normalised = (code - normOffset) / EffectiveNormFactor(); // truncates toward zero
    const int counts = (normalised - calibration) * ModeFactor();
    return counts * kPicofaradPerCount;
}

double CapacitanceChannel::LimitPicofarad(int code) const {
    // Halving the divisor for a single-ended sensor matches the doubling that ModeFactor applies
    // to samples.
    const double divisor = differential ? kLimitDivisorDifferential : kLimitDivisorSingleEnded;
    return (code - calibration) / divisor;
}

double CapacitanceChannel::AdjustPicofarad(int steps) {
    return steps * kAdjustStepPicofarad;
}
