// The Debian packages: built with CPack, checked with lintian, installed with apt-get, the program
// started under the virtual display against the installed readersim, the library used by the C example
// built with the development package, and removed again.
// It changes the system, so it runs only as root and when TEMPMON_PACKAGE_TEST=1 (set by `make check`).
#include "ChildProcess.h"
#include "CommandRun.h"
#include "ReaderCommands.h"
#include "ScratchDirectory.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using ::testing::HasSubstr;

namespace {

// The library's package first, so that the programs' package is removed before it.
const std::vector<std::string> kPackages = {"libdravlink3", "libdravlink-dev", "tempmon"};
// Another package manager (an unattended upgrade) may hold the dpkg lock for a while.
const char* const kApt = "DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 ";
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
    "/usr/bin/tempmon-cli",
    "/usr/lib/libdravlink.so.3",
    "/usr/include/dravlink/dravlink.h",
    "/usr/lib/pkgconfig/dravlink.pc",
    "/usr/share/applications/tempmon.desktop",
    "/usr/share/icons/hicolor/scalable/apps/tempmon.svg",
    "/usr/share/man/man1/tempmon.1.gz",
    "/usr/share/man/man1/readersim.1.gz",
    "/usr/share/man/man1/tempmon-cli.1.gz",
    "/usr/share/doc/libdravlink3/copyright",
    "/usr/share/doc/libdravlink-dev/changelog.gz",
    "/usr/share/doc/tempmon/copyright",
};

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + ShellQuoted(word);
    }
    return text;
}

bool PackageInstalled(const std::string& package) {
    const CommandResult query = RunCommand("dpkg-query -W -f='${Status}' " + package);
    return query.status == 0 && query.output.find("install ok installed") != std::string::npos;
}

bool AnyPackageInstalled() {
    return std::any_of(kPackages.begin(), kPackages.end(), PackageInstalled);
}

CommandResult RemovePackages() {
    return RunCommand(std::string(kApt) + "remove -y " + Joined(kPackages));
}

// Two checks on one machine (a developer's and CI's) install and remove the same packages: the second
// waits for the first instead of finding its packages installed.
class PackageTestLock {
public:
    PackageTestLock() : fd_(::open(kLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        int status = -1;
        while (fd_ >= 0 && (status = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        locked_ = status == 0;
    }
    ~PackageTestLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool locked() const { return locked_; }

private:
    static constexpr const char* kLockPath = "/run/lock/tempmon-package-test.lock";
    int fd_;
    bool locked_ = false;
};

// Removes the package again however the test ends.
class PackageRemoval {
public:
    ~PackageRemoval() {
        if (AnyPackageInstalled()) {
            RemovePackages();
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

// The .deb files cpack made, by package name.
std::map<std::string, std::string> BuildPackages(const std::string& directory) {
    const CommandResult pack =
        RunCommand(ShellQuoted(CPACK_COMMAND_PATH) + " --config " +
                   ShellQuoted(BUILD_DIR "/CPackConfig.cmake") + " -G DEB -B " + ShellQuoted(directory));
    EXPECT_EQ(pack.status, 0) << pack.output;
    std::map<std::string, std::string> debs;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() == ".deb") {
            const std::string name = entry.path().filename().string();
            debs[name.substr(0, name.find('_'))] = entry.path().string();
        }
    }
    return debs;
}

// The lintian tags docs/packaging.md explains: the rows of its table of remaining warnings, each starting
// with the tag in backquotes.
std::set<std::string> ExplainedLintianTags() {
    std::set<std::string> tags;
    bool inSection = false;
    const std::regex row(R"(^\| `([a-z0-9-]+)` \|)");
    for (const std::string& line : FileLines(LINTIAN_NOTES_PATH)) {
        if (line.rfind("## ", 0) == 0) {
            inSection = false;
        } else if (line.rfind("The lintian warnings that remain", 0) == 0) {
            inSection = true;
        }
        std::smatch match;
        if (inSection && std::regex_search(line, match, row)) {
            tags.insert(match[1]);
        }
    }
    return tags;
}

// lintian finds no error in the packages, and each warning it still gives is explained in docs/packaging.md.
void ExpectLintianClean(const std::vector<std::string>& debs) {
    const CommandResult lint = RunCommand("lintian " + Joined(debs) + " 2>&1");
    const std::set<std::string> explained = ExplainedLintianTags();
    // Found, or a moved table would read as one without rows.
    ASSERT_FALSE(explained.empty()) << "no table of remaining lintian warnings in " << LINTIAN_NOTES_PATH;
    const std::regex finding(R"(^([EW]): ([^:]+): ([a-z0-9-]+))");
    for (const std::string& line : lint.lines()) {
        std::smatch match;
        if (!std::regex_search(line, match, finding)) {
            continue;
        }
        EXPECT_EQ(match[1], "W") << line;
        EXPECT_TRUE(explained.count(match[3]) == 1) << "not explained in docs/packaging.md: " << line;
    }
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

// The installed simulator on COM1 answers the example built against the installed library, the installed
// command-line program, and the installed window program: its window comes up and stays up, and its connect
// dialog's scan reaches the reader.
// A program left running beside the test, its output and errors in a file.
ChildOptions IntoFile(const std::string& path) {
    ChildOptions options;
    options.in = ChildStream::Null;
    options.out = ChildStream::File;
    options.outFile = path;
    options.err = ChildStream::Out;
    return options;
}

void RunAgainstSimulator(const std::string& directory, const std::string& example) {
    const std::string link = directory + "/com1";
    const std::string log = directory + "/commands.log";
    ChildProcess sim({"/usr/bin/readersim", "--family", "RKB", "--link", link, "--log", log},
                     IntoFile(directory + "/readersim.out"));
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(link); })) << "readersim did not start";
    ::setenv(kComVariable, link.c_str(), 1);
    // A scan that went past the simulator must find nothing rather than the machine's own ports, and the
    // window program must not reopen a reader the user's own configuration remembers.
    for (int n = 2; n <= 9; ++n)
        ::setenv(("DRAVLINK_COM" + std::to_string(n)).c_str(), (directory + "/missing").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (directory + "/config").c_str(), 1);

    const CommandResult inventory = RunCommand(ShellQuoted(example) + " COM1");
    EXPECT_EQ(inventory.status, 0) << inventory.output;
    EXPECT_THAT(inventory.output, HasSubstr("tag: UID "));
    const CommandResult scan = RunCommand("/usr/bin/tempmon-cli --port COM1 scan");
    EXPECT_EQ(scan.status, 0) << scan.output;
    EXPECT_EQ(scan.output, "COM1: TORVEXA RKB\n");

    // A display of its own: the keys typed below must not reach the windows of other tests.
    const std::string displayOutput = directory + "/xvfb.out";
    ChildProcess display({XVFB_PATH, "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                         IntoFile(displayOutput));
    std::string displayNumber;
    ASSERT_TRUE(WaitFor([&] { return !(displayNumber = DisplayNumber(displayOutput)).empty(); }))
        << "no Xvfb";
    ::setenv(kDisplayVariable, (":" + displayNumber).c_str(), 1);

    ChildProcess program({"/usr/bin/tempmon"}, IntoFile(directory + "/tempmon.out"));
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = FindWindow(kWindowTitle)).empty(); })) << "no main window";
    std::this_thread::sleep_for(kStaysUp);
    EXPECT_TRUE(program.Running());

    // File > Connect Reader, then Scan, which a fresh dialog gives the first focus.
    const size_t exampleCommands = FileLines(log).size();
    RunCommand("xdotool windowfocus --sync " + window + " key alt+f c");
    std::string dialog;
    ASSERT_TRUE(WaitFor([&] { return !(dialog = FindWindow(kConnectTitle)).empty(); }))
        << "no connect dialog";
    RunCommand("xdotool windowfocus --sync " + dialog + " key space");
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<std::string> commands = FileLines(log);
        return std::find(commands.begin() + std::min(exampleCommands, commands.size()), commands.end(),
                         cmd::kResetReader) != commands.end();
    })) << "the scan did not reach the simulator";
    EXPECT_TRUE(program.Running());
}

TEST(PackageTest, InstallsRunsAndRemovesCleanly) {
    const char* enabled = std::getenv(kEnableVariable);
    if (enabled == nullptr || std::string(enabled) != "1" || ::geteuid() != 0) {
        GTEST_SKIP() << "changes the system: runs as root with " << kEnableVariable << "=1 (make check)";
    }
    const PackageTestLock lock;
    ASSERT_TRUE(lock.locked()) << "cannot lock /run/lock/tempmon-package-test.lock";
    ASSERT_FALSE(AnyPackageInstalled())
        << "a package of " << Joined(kPackages) << " is installed already; remove it first";

    ScratchDirectory scratch;
    const std::map<std::string, std::string> debs = BuildPackages(scratch.path());
    std::vector<std::string> files;
    for (const std::string& package : kPackages) {
        ASSERT_EQ(debs.count(package), 1u) << "cpack made no package " << package;
        files.push_back(debs.at(package));
    }
    ASSERT_EQ(debs.size(), kPackages.size());
    ExpectLintianClean(files);
    // The runtime libraries are declared, so apt-get brings them onto a clean machine.
    const std::string programDepends =
        RunCommand("dpkg-deb -f " + ShellQuoted(debs.at("tempmon")) + " Depends").output;
    EXPECT_THAT(programDepends, HasSubstr("libwxgtk3.2"));
    EXPECT_THAT(programDepends, HasSubstr("libedit2")); // tempmon-cli console's prompt
    EXPECT_THAT(programDepends, HasSubstr("libdravlink3 (= "));
    EXPECT_THAT(RunCommand("dpkg-deb -f " + ShellQuoted(debs.at("libdravlink3")) + " Depends").output,
                HasSubstr("libc6"));

    PackageRemoval removal;
    const CommandResult install =
        RunCommand(std::string(kApt) + "install -y --no-install-recommends " + Joined(files));
    ASSERT_EQ(install.status, 0) << install.output;
    for (const std::string& file : kInstalledFiles) {
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }

    const std::string example = BuildExample(scratch.path());
    ASSERT_FALSE(example.empty());
    RunAgainstSimulator(scratch.path(), example);

    const CommandResult remove = RemovePackages();
    ASSERT_EQ(remove.status, 0) << remove.output;
    for (const std::string& file : kInstalledFiles) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
}

} // namespace
