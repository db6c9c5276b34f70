#pragma once

// Temperature conversion of the tag: degrees = slope * raw - offset.
struct TemperatureScale {
    double slope = 0.0;
    double offset = 0.0;

    // Raw slope is in hundredths of a degree per LSB; a raw 0 (uncalibrated tag) means 1 degree per LSB.
    static double SlopeFromRaw(int slopeRaw) { return slopeRaw == 0 ? 1.0 : slopeRaw / kSlopeDivisor; }
    static TemperatureScale FromRaw(int slopeRaw, int offsetRaw) {
        return TemperatureScale{SlopeFromRaw(slopeRaw), static_cast<double>(offsetRaw)};
    }

    double Celsius(int raw) const { return slope * raw - offset; }

private:
    static constexpr double kSlopeDivisor = 100.0;
};
