#pragma once

#include "CReader.h"
#include "FakeReaderClock.h"
#include "RecordingConsole.h"
#include "SimProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A session against a simulated reader on COM3. Connect() lowers the link's receive timeout through the
// library so that missing answers cost milliseconds; the session itself always asks for its 6000 ms. The
// session's own waits go to a clock that only records them.
class SimReaderTest : public ::testing::Test {
protected:
    static constexpr int kPort = 3;
    static constexpr unsigned kShortTimeoutMs = 150;

    void TearDown() override;

    void StartSim(std::vector<std::string> args = {"--family", "RKB"});
    // A tag image whose listed blocks hold the given words; the file lives as long as the test.
    std::string WriteImage(const std::map<int, uint32_t>& blocks);
    void Connect();
    // Forgets what the simulator and the console saw so far.
    void ClearRecords();
    std::vector<std::string> Sent() const { return sim->receivedCommands(); }

    RecordingConsole console;
    FakeReaderClock clock;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<CReader> reader = std::make_unique<CReader>(&console, nullptr, &clock);
    std::vector<std::string> imageFiles;
};
