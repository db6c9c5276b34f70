#pragma once

// One capacitive sensor channel (X or Y) with the parameters that turn its samples into picofarads.
struct CapacitanceChannel {
    int normOffset = 0;
    int normFactor = 0; // 0 is used as 1
    int calibration = 0;
    bool differential = false;

    // A single-ended sensor reads twice the counts of a differential one.
    int ModeFactor() const { return differential ? 1 : 2; }
    int EffectiveNormFactor() const { return normFactor == 0 ? 1 : normFactor; }

    // 8-bit sample to pF, integer steps until the last as the chip computes them.
    double Picofarad(int raw) const;
    // 12-bit limit code to pF.
    double LimitPicofarad(int code) const;
    // 6-bit adjustment step count to pF.
    static double AdjustPicofarad(int steps);
};
