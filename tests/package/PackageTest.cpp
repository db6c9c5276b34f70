// The Debian package: built with CPack, installed with apt-get, its program started under the virtual
// display against the installed readersim, its library used by the C example, and removed again.
// It changes the system, so it runs only as root and when TEMPMON_PACKAGE_TEST=1 (set by `make check`).
#include "BackgroundProcess.h"
#include "CommandRun.h"
#include "ScratchDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using ::testing::HasSubstr;

namespace {

const char* const kPackage = "tempmon";
const char* const kEnableVariable = "TEMPMON_PACKAGE_TEST";
const char* const kWindowTitle = "^KTR4820 Batteryless Temperature Measurement";
const char* const kConnectTitle = "^Connect Reader$";
const char* const kComVariable = "DRAVLINK_COM1";
const char* const kDisplayVariable = "DISPLAY";
constexpr auto kStartWait = std::chrono::seconds(10);
constexpr auto kPoll = std::chrono::milliseconds(100);
constexpr auto kStaysUp = std::chrono::milliseconds(500);

const std::vector<std::string> kInstalledFiles = {
    "/usr/bin/tempmon",
    "/usr/bin/readersim",
    "/usr/lib/libdravlink.so.3",
    "/usr/include/dravlink/dravlink.h",
    "/usr/lib/pkgconfig/dravlink.pc",
    "/usr/share/applications/tempmon.desktop",
    "/usr/share/icons/hicolor/scalable/apps/tempmon.svg",
};

bool PackageInstalled() {
    const CommandResult query = RunCommand(std::string("dpkg-query -W -f='${Status}' ") + kPackage);
    return query.status == 0 && query.output.find("install ok installed") != std::string::npos;
}

CommandResult RemovePackage() {
    return RunCommand(std::string("DEBIAN_FRONTEND=noninteractive apt-get remove -y ") + kPackage);
}

// Removes the package again however the test ends.
class PackageRemoval {
public:
    ~PackageRemoval() {
        if (PackageInstalled()) {
            RemovePackage();
        }
    }
};

template <typename Condition> bool WaitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

// The first window whose name matches, or an empty text.
std::string FindWindow(const char* title) {
    const CommandResult search = RunCommand(std::string("xdotool search --name ") + ShellQuoted(title));
    const std::vector<std::string> windows = search.lines();
    return search.status == 0 && !windows.empty() ? windows.front() : std::string();
}

std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The number Xvfb -displayfd wrote on a line of its own, once it is ready.
std::string DisplayNumber(const std::string& outputFile) {
    for (const std::string& line : FileLines(outputFile)) {
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
            return line;
        }
    }
    return {};
}

std::string BuildPackage(const std::string& directory) {
    const CommandResult pack =
        RunCommand(ShellQuoted(CPACK_COMMAND_PATH) + " --config " +
                   ShellQuoted(BUILD_DIR "/CPackConfig.cmake") + " -G DEB -B " + ShellQuoted(directory));
    EXPECT_EQ(pack.status, 0) << pack.output;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() == ".deb") {
            return entry.path().string();
        }
    }
    return {};
}

// Builds the C example with the flags of the installed pkg-config file.
std::string BuildExample(const std::string& directory) {
    const std::string example = directory + "/inventory";
    const CommandResult build =
        RunCommand(ShellQuoted(C_COMPILER) + " " + ShellQuoted(EXAMPLES_DIR "/c/inventory.c") +
                   " $(pkg-config --cflags --libs dravlink) -o " + ShellQuoted(example));
    EXPECT_EQ(build.status, 0) << build.output;
    return build.status == 0 ? example : std::string();
}

// The installed simulator on COM1 answers the example built against the installed library, and the
// installed program: its window comes up and stays up, and its connect dialog's scan reaches the reader.
void RunAgainstSimulator(const std::string& directory, const std::string& example) {
    const std::string link = directory + "/com1";
    const std::string log = directory + "/commands.log";
    BackgroundProcess sim({"/usr/bin/readersim", "--family", "RKB", "--link", link, "--log", log},
                          directory + "/readersim.out");
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(link); })) << "readersim did not start";
    ::setenv(kComVariable, link.c_str(), 1);

    const CommandResult inventory = RunCommand(ShellQuoted(example) + " COM1");
    EXPECT_EQ(inventory.status, 0) << inventory.output;
    EXPECT_THAT(inventory.output, HasSubstr("tag: UID "));

    // A display of its own: the keys typed below must not reach the windows of other tests.
    const std::string displayOutput = directory + "/xvfb.out";
    BackgroundProcess display(
        {XVFB_PATH, "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, displayOutput);
    std::string displayNumber;
    ASSERT_TRUE(WaitFor([&] { return !(displayNumber = DisplayNumber(displayOutput)).empty(); }))
        << "no Xvfb";
    ::setenv(kDisplayVariable, (":" + displayNumber).c_str(), 1);

    BackgroundProcess program({"/usr/bin/tempmon"}, directory + "/tempmon.out");
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = FindWindow(kWindowTitle)).empty(); })) << "no main window";
    std::this_thread::sleep_for(kStaysUp);
    EXPECT_TRUE(program.running());

    // File > Connect Reader, then Scan (the control after the reader text).
    const size_t exampleCommands = FileLines(log).size();
    RunCommand("xdotool windowfocus --sync " + window + " key alt+f c");
    std::string dialog;
    ASSERT_TRUE(WaitFor([&] { return !(dialog = FindWindow(kConnectTitle)).empty(); }))
        << "no connect dialog";
    RunCommand("xdotool windowfocus --sync " + dialog + " key Tab space");
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<std::string> commands = FileLines(log);
        return std::find(commands.begin() + std::min(exampleCommands, commands.size()), commands.end(),
                         "1001") != commands.end();
    })) << "the scan did not reach the simulator";
    EXPECT_TRUE(program.running());
}

TEST(PackageTest, InstallsRunsAndRemovesCleanly) {
    const char* enabled = std::getenv(kEnableVariable);
    if (enabled == nullptr || std::string(enabled) != "1" || ::geteuid() != 0) {
        GTEST_SKIP() << "changes the system: runs as root with " << kEnableVariable << "=1 (make check)";
    }
    ASSERT_FALSE(PackageInstalled()) << "the package " << kPackage
                                     << " is installed already; remove it first";

    ScratchDirectory scratch;
    const std::string deb = BuildPackage(scratch.path());
    ASSERT_FALSE(deb.empty()) << "cpack made no .deb";
    // The runtime libraries are declared, so apt-get brings them onto a clean machine.
    EXPECT_THAT(RunCommand("dpkg-deb -f " + ShellQuoted(deb) + " Depends").output, HasSubstr("libwxgtk3.2"));

    PackageRemoval removal;
    const CommandResult install = RunCommand(
        "DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends " + ShellQuoted(deb));
    ASSERT_EQ(install.status, 0) << install.output;
    for (const std::string& file : kInstalledFiles) {
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }

    const std::string example = BuildExample(scratch.path());
    ASSERT_FALSE(example.empty());
    RunAgainstSimulator(scratch.path(), example);

    const CommandResult remove = RemovePackage();
    ASSERT_EQ(remove.status, 0) << remove.output;
    for (const std::string& file : kInstalledFiles) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
}

} // namespace
