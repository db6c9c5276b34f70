/*
 * Computes a simulated temperature from a base value, a second number whose meaning depends on the
 * shape, and the elapsed time.
 */
#include "TemperatureSource.h"

#include <cstdio>

namespace {
constexpr double kMsPerMinute = 60000.0;
}

TemperatureSource TemperatureSource::constant(double celsius) {
    return TemperatureSource(Shape::Constant, celsius, 0.0);
}

TemperatureSource TemperatureSource::ramp(double startCelsius, double perMinute, int64_t originMs) {
    return TemperatureSource(Shape::Ramp, startCelsius, perMinute, originMs);
}

TemperatureSource TemperatureSource::noise(double centerCelsius, double amplitude) {
    return TemperatureSource(Shape::Noise, centerCelsius, amplitude);
}

double TemperatureSource::at(int64_t elapsedMs) {
    switch (shape_) {
    case Shape::Ramp:
        // A ramp from 20 at 1.5 per minute with origin 60000 gives 20 + 1.5 * 120000 / 60000 = 23
        // at 180000 ms.
        return base_ + spread_ * static_cast<double>(elapsedMs - originMs_) / kMsPerMinute;
    case Shape::Noise:
        // Each draw advances the generator, which is why at() is not const; its fixed seed repeats
        // the same sequence in every run.
        return base_ + std::uniform_real_distribution<double>(-spread_, spread_)(random_);
    case Shape::Constant:
        break;
    }
    return base_;
}

std::string TemperatureSource::describe() const {
    char text[64];
    switch (shape_) {
    case Shape::Ramp:
        std::snprintf(text, sizeof text, "ramp %.2f %+.2f/min", base_, spread_);
        break;
    case Shape::Noise:
        std::snprintf(text, sizeof text, "noise %.2f +-%.2f", base_, spread_);
        break;
    case Shape::Constant:
        std::snprintf(text, sizeof text, "%.2f", base_);
        break;
    }
    return text;
}
