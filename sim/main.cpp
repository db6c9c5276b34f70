// readersim: a simulated reader with a batteryless sensor tag in its field, on a pseudo-terminal and
// optionally on TCP, for trying the program without hardware and for the tests.
#include "ReaderDevice.h"
#include "SimOptions.h"
#include "Simulator.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// A freshly made tag: type 0x80, UID E0 3E ..., calibrated 0.5 degrees per step with 40 degrees offset,
// temperature logging enabled, memory partitioned as the program configures it.
TagMemory freshTag() {
    TagMemory memory;
    memory.setBlock(0, 0x00010003);
    memory.setBlock(1, 0x00800000);
    memory.setBlock(2, 0xE03E4820);
    memory.setBlock(3, 0x1A2B3C4D);
    memory.setBlock(14, 0x00003228);
    memory.setBlock(17, 0x00000001);
    memory.setBlock(20, 0x000000FA);
    return memory;
}

TemperatureSource temperatureOf(const SimOptions& options) {
    switch (options.temperatureShape) {
    case SimOptions::TemperatureShape::Ramp:
        return TemperatureSource::ramp(options.temperature, options.temperatureSpread);
    case SimOptions::TemperatureShape::Noise:
        return TemperatureSource::noise(options.temperature, options.temperatureSpread);
    case SimOptions::TemperatureShape::Constant:
        break;
    }
    return TemperatureSource::constant(options.temperature);
}
} // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = SimOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "readersim: %s\n%s", error.c_str(), SimOptions::usage());
        return 2;
    }
    if (options->showHelp) {
        std::fputs(SimOptions::help(), stdout);
        return 0;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // Started with `&` from a shell, reading the terminal would stop the whole simulator; with these
    // ignored the read fails instead and the simulator just goes on without stdin control.
    std::signal(SIGTTIN, SIG_IGN);
    std::signal(SIGTTOU, SIG_IGN);
    TagMemory memory = freshTag();
    if (!options->imagePath.empty() && !memory.loadFile(options->imagePath, error)) {
        std::fprintf(stderr, "readersim: %s\n", error.c_str());
        return 2;
    }
    ReaderDevice device(options->family, memory, temperatureOf(*options), options->minLoadMs);
    if (options->tagType != 0) {
        device.tag().setTagType(static_cast<uint32_t>(options->tagType));
    }
    device.tag().setPresent(!options->noTag, 0);
    device.tag().setClockRate(options->clockRate);
    device.tag().setSensors(options->xPicofarad, options->yPicofarad);
    Simulator simulator(*options, device);
    if (!simulator.start(error)) {
        std::fprintf(stderr, "readersim: %s\n", error.c_str());
        return 1;
    }
    return simulator.run();
}
