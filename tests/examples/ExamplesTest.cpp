// The library examples, built and run as docs/library.md shows: from an installed tree, the C example
// compiled with the flags of the installed pkg-config file, both run against readersim.
#include "CommandRun.h"
#include "ReaderCommands.h"
#include "ScratchDirectory.h"
#include "SimProcess.h"

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

constexpr int kComNumber = 4;
const char* const kPortName = "COM4";
// The number, the name and the variable stand for the same port and have to change together: the
// simulator is mapped by number, the examples get the name, and one test sets the variable itself.
const char* const kComVariable = "DRAVLINK_COM4";
constexpr int kExitLinkFailure = 1;
// The examples share these exit codes in C and Python, so a script can tell an empty field (2)
// from a link that failed (1).
constexpr int kExitNoTag = 2;

// The build tree installed into a scratch prefix, with the C example built against it.
class InstalledTree {
public:
    // The order matters: both builds use what the install step put under the prefix. Results are
    // only stored here; SetUp checks them in the same order, so the first step that failed is
    // reported with its output.
    InstalledTree() {
        install = RunCommand(ShellQuoted(CMAKE_COMMAND_PATH) + " --install " + ShellQuoted(BUILD_DIR) +
                             " --prefix " + ShellQuoted(prefix()));
        // The pkg-config call stays outside the quotes so that the shell splits its output into
        // separate flags. PKG_CONFIG_PATH points into the scratch prefix, and -Werror turns a
        // warning in the example or the installed header into a failure.
        build = RunCommand(
            ShellQuoted(C_COMPILER) + " -Wall -Wextra -Werror " + ShellQuoted(EXAMPLES_DIR "/c/inventory.c") +
            " $(PKG_CONFIG_PATH=" + ShellQuoted(libraryDir() + "/pkgconfig") + " " + ShellQuoted(PKG_CONFIG) +
            " --cflags --libs dravlink) -o " + ShellQuoted(cExample()));
        const std::string cmakeBuild = ShellQuoted(prefix() + "/cmake-build");
        // The && means the build runs only after a successful configure, so one status covers both
        // and a configure error is not hidden by a later one.
        cmakeBuilt = RunCommand(ShellQuoted(CMAKE_COMMAND_PATH) + " -S " + ShellQuoted(EXAMPLES_DIR "/c") +
                                " -B " + cmakeBuild + " -DCMAKE_C_COMPILER=" + ShellQuoted(C_COMPILER) +
                                " -DCMAKE_PREFIX_PATH=" + ShellQuoted(prefix()) + " && " +
                                ShellQuoted(CMAKE_COMMAND_PATH) + " --build " + cmakeBuild);
    }
    std::string prefix() const { return scratch_.path(); }
    std::string libraryDir() const { return prefix() + "/" INSTALL_LIBDIR; }
    std::string cExample() const { return prefix() + "/inventory"; }
    std::string cmakeExample() const { return prefix() + "/cmake-build/inventory"; }

    CommandResult install;
    CommandResult build;
    CommandResult cmakeBuilt; // the same example through find_package(Dravlink)

private:
    // Members are initialised before the constructor body runs, so prefix() already works there.
    // Destroying the tree deletes the installation with it.
    ScratchDirectory scratch_;
};

// Installing and building are slow, so one tree serves a whole test suite. ExampleTest inherits
// the set-up functions but is a suite of its own, and so it gets its own tree.
class InstalledTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tree = std::make_unique<InstalledTree>(); }
    static void TearDownTestSuite() { tree.reset(); }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a broken install shows its
        // own output rather than a string of follow-on errors.
        ASSERT_EQ(tree->install.status, 0) << tree->install.output;
        ASSERT_EQ(tree->build.status, 0) << tree->build.output;
        ASSERT_EQ(tree->cmakeBuilt.status, 0) << tree->cmakeBuilt.output;
    }
    static std::unique_ptr<InstalledTree> tree;
};
std::unique_ptr<InstalledTree> InstalledTreeTest::tree;

TEST_F(InstalledTreeTest, InstallPutsEveryFileInItsPlace) {
    std::vector<std::string> files = {"bin/readersim",
                                      INSTALL_LIBDIR "/libdravlink.so.3",
                                      INSTALL_LIBDIR "/libdravlink.so",
                                      "include/dravlink/dravlink.h",
                                      INSTALL_LIBDIR "/pkgconfig/dravlink.pc",
                                      INSTALL_LIBDIR "/cmake/Dravlink/DravlinkConfig.cmake",
                                      INSTALL_LIBDIR "/cmake/Dravlink/DravlinkConfigVersion.cmake"};
#ifdef WITH_PROGRAM
    // These files are expected only in a build configured with the program.
    files.insert(files.end(), {"bin/tempmon", "share/applications/tempmon.desktop",
                               "share/icons/hicolor/scalable/apps/tempmon.svg"});
#endif
    for (const std::string& file : files) {
        // A non-fatal check, so one run lists every missing file.
        EXPECT_TRUE(std::filesystem::exists(tree->prefix() + "/" + file)) << file;
    }
}

enum class Example { C, CMake, Python };

// The text also becomes part of the test name through PrintToString below, so it must stay free of
// spaces and punctuation.
void PrintTo(Example example, std::ostream* out) {
    *out << (example == Example::C ? "C" : example == Example::CMake ? "CMake" : "Python");
}

class ExampleTest : public InstalledTreeTest, public ::testing::WithParamInterface<Example> {
protected:
    CommandResult RunExample() const {
        // The assignment in front of the command applies to that command alone and lets the loader
        // find the library in the scratch prefix, outside its usual directories.
        const std::string library = "LD_LIBRARY_PATH=" + ShellQuoted(tree->libraryDir()) + " ";
        if (GetParam() == Example::C) {
            return RunCommand(library + ShellQuoted(tree->cExample()) + " " + kPortName);
        }
        if (GetParam() == Example::CMake) {
            return RunCommand(library + ShellQuoted(tree->cmakeExample()) + " " + kPortName);
        }
        return RunCommand(library + ShellQuoted(PYTHON) + " " +
                          ShellQuoted(EXAMPLES_DIR "/python/inventory.py") + " " + kPortName);
    }
};

TEST_P(ExampleTest, NamesTheReaderAndTheTagInItsField) {
    SimProcess sim({"--family", "RKB"});
    sim.mapToCom(kComNumber);
    // A UID, DSFID and AFI of their own, so that a byte or field out of order shows.
    for (const char* line :
         {"block 1 0080005A", "block 2 E0112233", "block 3 44556677", "block 17 000000C1"}) {
        // Checked at once, so a refused block setting is not mistaken for an example that prints
        // the wrong tag.
        ASSERT_THAT(sim.control(line), StartsWith("OK")) << line;
    }
    const CommandResult run = RunExample();
    EXPECT_EQ(run.status, 0) << run.output;
    // The expected line follows from the blocks set above: blocks 2 and 3 joined give UID
    // E011223344556677, the last byte of block 17 gives AFI C1, and the last byte of block 1 gives
    // DSFID 5A. ElementsAre also fails on an extra line.
    EXPECT_THAT(run.lines(), ElementsAre(StartsWith("Dravlink Version "), StartsWith("reader: RKB"),
                                         "tag: UID E011223344556677 AFI C1 DSFID 5A"));
    // Exactly these two commands in this order; a retry or an additional command would fail the
    // test.
    EXPECT_THAT(sim.receivedCommands(), ElementsAre(cmd::kResetReader, cmd::kInventory));
}

TEST_P(ExampleTest, SaysWhatWentWrong) {
    {
        SCOPED_TRACE("no tag in the field");
        // This simulator lives only to the end of its block, so it is gone before the next block
        // points the same port at a path that does not exist.
        SimProcess sim({"--no-tag"});
        sim.mapToCom(kComNumber);
        const CommandResult run = RunExample();
        EXPECT_EQ(run.status, kExitNoTag) << run.output;
        EXPECT_THAT(run.output, HasSubstr("no tag in the field"));
    }
    {
        SCOPED_TRACE("port that cannot be opened");
        ::setenv(kComVariable, "/nonexistent/tty", 1);
        // The variable set above reaches the example through its environment, so the failure comes
        // from opening the port and not from a missing tag.
        const CommandResult run = RunExample();
        EXPECT_EQ(run.status, kExitLinkFailure) << run.output;
        EXPECT_THAT(run.output, HasSubstr("openPort COM4: 102"));
    }
}

// Run from a clone before any install: without the library it says how to get one, and the file it
// names for that (the build tree's library) works.
TEST(PythonExampleTest, WithoutTheLibraryHintsAtInstallOrTheBuildTreeFile) {
    // This is a plain test without the installed-tree fixture, so it needs no install step.
    const std::string example = ShellQuoted(PYTHON) + " " + ShellQuoted(EXAMPLES_DIR "/python/inventory.py");
    {
        SCOPED_TRACE("no library to load");
        const CommandResult run = RunCommand(
            "LD_LIBRARY_PATH= DRAVLINK_LIBRARY=/nonexistent/libdravlink.so.3 " + example + " " + kPortName);
        EXPECT_EQ(run.status, kExitLinkFailure) << run.output;
        EXPECT_THAT(run.output, HasSubstr("cannot load /nonexistent/libdravlink.so.3"));
        EXPECT_THAT(run.output, HasSubstr("cmake --install build"));
        EXPECT_THAT(run.output, HasSubstr("DRAVLINK_LIBRARY=build/link/libdravlink.so.3"));
        // A Python traceback would mean the load error escaped the script instead of being turned
        // into the hint.
        EXPECT_THAT(run.output, Not(HasSubstr("Traceback")));
    }
    {
        SCOPED_TRACE("the build tree's library");
        SimProcess sim({"--family", "RKB"});
        sim.mapToCom(kComNumber);
        // The hint checked above is only useful if the variable really selects the library, so
        // here it names the built file and a whole exchange has to succeed.
        const CommandResult run =
            RunCommand("LD_LIBRARY_PATH= DRAVLINK_LIBRARY=" + ShellQuoted(LIBRARY_FILE) + " " + example +
                       " " + kPortName);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr("reader: RKB"));
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleTest,
                         ::testing::Values(Example::C, Example::CMake, Example::Python),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             // Names the instances C, CMake and Python instead of numbering them.
                             return ::testing::PrintToString(info.param);
                         });

} // namespace
