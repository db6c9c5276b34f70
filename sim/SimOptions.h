#pragma once

#include <optional>
#include <string>
#include <vector>

// The command line of readersim.
struct SimOptions {
    enum class TemperatureShape { Constant, Ramp, Noise };
    static constexpr int kNoTcp = -1;

    std::string family = "RKA";
    std::string linkPath;
    int tcpPort = kNoTcp;
    std::string imagePath;
    int tagType = 0; // 0: as the image says
    TemperatureShape temperatureShape = TemperatureShape::Constant;
    double temperature = 23.5;
    double temperatureSpread = 0.0; // degrees per minute of a ramp, or the noise amplitude
    int minLoadMs = 1000;
    double clockRate = 1.0; // simulated minutes per real minute of the tag's clock
    double xPicofarad = 0.0;
    double yPicofarad = 0.0;
    long baud = 0; // 0: answers go out at once
    bool noTag = false;
    std::string controlPath;
    std::string logPath;
    bool showHelp = false; // --help or -h: print help() and stop

    // Returns nothing and sets error on a bad command line.
    static std::optional<SimOptions> parse(const std::vector<std::string>& args, std::string& error);
    static const char* usage();
    // The usage followed by what each option and control line does.
    static const char* help();
};
