#pragma once

#include <cstdint>
#include <random>
#include <string>

// The temperature the tag senses: constant, a linear ramp over time, or uniform noise around a value.
class TemperatureSource {
public:
    static TemperatureSource constant(double celsius);
    // A ramp starts from startCelsius at originMs.
    static TemperatureSource ramp(double startCelsius, double perMinute, int64_t originMs = 0);
    static TemperatureSource noise(double centerCelsius, double amplitude);

    // Temperature at a time in milliseconds since the simulator started.
    double at(int64_t elapsedMs);
    std::string describe() const;

private:
    enum class Shape { Constant, Ramp, Noise };
    TemperatureSource(Shape shape, double base, double spread, int64_t originMs = 0)
        : shape_(shape), base_(base), spread_(spread), originMs_(originMs) {}

    Shape shape_;
    double base_;
    double spread_;
    int64_t originMs_;
    std::mt19937 random_{4820};
};
