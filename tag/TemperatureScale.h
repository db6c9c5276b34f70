#pragma once

// Temperature conversion of the tag: degrees = slope * raw - offset.
struct TemperatureScale {
    double slope = 0.0;
    double offset = 0.0;

    // Raw slope is in hundredths of a degree per LSB.
    static double ScaledSlope(int slopeRaw) { return slopeRaw / kSlopeDivisor; }
    // The same, with a raw 0 (uncalibrated tag) meaning 1 degree per LSB.
    static double SlopeFromRaw(int slopeRaw) { return slopeRaw == 0 ? 1.0 : ScaledSlope(slopeRaw); }
    static TemperatureScale FromRaw(int slopeRaw, int offsetRaw) {
        return TemperatureScale{SlopeFromRaw(slopeRaw), static_cast<double>(offsetRaw)};
    }

    double Celsius(int raw) const { return slope * raw - offset; }

private:
    static constexpr double kSlopeDivisor = 100.0;
};
