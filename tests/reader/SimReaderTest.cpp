/*
 * Ties a reader session to a simulator process and cleans up after each test. StartSim has to run
 * before Connect, whose scan needs the simulator mapped to the port. Connect then drops the
 * records of the set-up, so a test sees only its own traffic.
 */
#include "SimReaderTest.h"

#include "dravlink.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

void SimReaderTest::TearDown() {
    console.onAppend = nullptr; // it may refer to the finished test's locals
    reader.reset();             // disconnects while the simulator still runs
    sim.reset();
    for (const std::string& path : imageFiles)
        unlink(path.c_str());
}

void SimReaderTest::StartSim(std::vector<std::string> args) {
    sim = std::make_unique<SimProcess>(std::move(args));
    sim->mapToCom(kPort);
}

std::string SimReaderTest::WriteImage(const std::map<int, uint32_t>& blocks) {
    char path[] = "/tmp/reader-image-XXXXXX";
    // mkstemp writes the unique name into path, so path must be a writable array.
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    for (const auto& [block, word] : blocks)
        fprintf(file, "%d %08X\n", block, static_cast<unsigned>(word));
    fclose(file);
    imageFiles.emplace_back(path);
    return path;
}

void SimReaderTest::Connect() {
    ASSERT_TRUE(reader->ScanPort(kPort));
    ASSERT_EQ(setTimeout(const_cast<char*>(reader->PortName().c_str()), kShortTimeoutMs), 0);
    ClearRecords();
}

void SimReaderTest::ClearRecords() {
    sim->clearLog();
    console.lines.clear();
}
