// The library driven from several threads at once, each thread with its own readersim port, as a program
// with several readers does: the link table and the status texts are shared by all of them.
#include "LinkTestSupport.h"
#include "ReaderCommands.h"
#include "SimProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kReaders = 3;
constexpr int kRoundsPerReader = 40;

std::string StatusText() {
    char text[sizeof errtxt] = {};
    errTxt(text);
    return text;
}

// One thread's reader: opens its port, exchanges, closes, round after round; each call's code and the
// thread's own status text after it must agree.
void DriveReader(const std::string& path, std::atomic<int>& faults, std::vector<std::string>& notes) {
    std::string port = path;
    auto check = [&](const char* what, int code, int expected, const char* text) {
        const std::string shown = StatusText();
        if (code != expected || shown != text) {
            ++faults;
            notes.push_back(std::string(what) + " gave " + std::to_string(code) + " \"" + shown + "\"");
        }
    };
    for (int round = 0; round < kRoundsPerReader; ++round) {
        check("openPort", openPort(port.data()), 0, "operation succesful");
        char answer[256] = {};
        int length = sizeof answer;
        std::string command = cmd::kResetReader;
        check("request",
              request(port.data(), command.data(), static_cast<int>(command.size()), answer, &length), 0,
              "operation succesful");
        if (std::string(answer) != "ARKA-01 readersim") {
            ++faults;
            notes.push_back(std::string("answer \"") + answer + "\"");
        }
        check("closePort", closePort(port.data()), 0, "operation succesful");
    }
}

TEST(ThreadedPortsTest, ThreadsDrivingTheirOwnPortsAtOnceKeepTheirLinksAndEachReadsItsOwnStatusText) {
    closeAllLinks();
    // The name the other thread asks about is never opened; were it, it would find nothing.
    ::setenv("DRAVLINK_COM7", "/nonexistent/tempmon-threads-test/COM7", 1);
    std::vector<std::unique_ptr<SimProcess>> sims;
    for (int i = 0; i < kReaders; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
    }
    std::atomic<int> faults{0};
    std::atomic<bool> readersDone{false};
    std::vector<std::vector<std::string>> notes(kReaders + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kReaders; ++i) {
        threads.emplace_back(DriveReader, sims[i]->ptyPath(), std::ref(faults), std::ref(notes[i]));
    }
    // Another thread asks about a port nobody opened and lists the open links, all the while.
    threads.emplace_back([&] {
        char absent[] = "COM7";
        unsigned long baud = 0;
        char* names[kReaders + 2] = {};
        while (!readersDone) {
            const int code = getBaud(absent, &baud);
            const std::string shown = StatusText();
            if (code != 108 || shown != "no device found!") {
                ++faults;
                notes[kReaders].push_back("getBaud gave " + std::to_string(code) + " \"" + shown + "\"");
            }
            _getOpenedDevices(names, kReaders + 1);
        }
    });
    for (int i = 0; i < kReaders; ++i) {
        threads[i].join();
    }
    readersDone = true;
    threads.back().join();
    for (const std::vector<std::string>& thread : notes) {
        for (size_t i = 0; i < thread.size() && i < 3; ++i) {
            ADD_FAILURE() << thread[i];
        }
    }
    EXPECT_EQ(faults, 0);
    EXPECT_NE(closePort(name("ALL")), 0) << "every link was closed by its own thread";
}

} // namespace
