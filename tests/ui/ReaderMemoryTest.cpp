/*
 * Checks where the remembered reader is kept, how its file is rewritten and how the console's line
 * limit is read from it. Each test makes a temporary folder and points the environment at it
 * before using ReaderMemory, then compares the object's answers with the file on disk. The
 * variables stay set for the whole process, so each test sets XDG_CONFIG_HOME for itself.
 */
#include "ReaderMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A relative XDG_CONFIG_HOME is invalid by the XDG rules: the remembered reader goes to ~/.config, never
// into whatever folder the program was started from.
TEST(ReaderMemoryTest, RelativeConfigHomeIsIgnoredForTheHomeConfigFolder) {
    // mkdtemp() writes the final name over the X's, so this has to be a writable array.
    char scratch[] = "/tmp/reader-memory-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch), nullptr);
    const fs::path home = fs::path(scratch) / "home";
    const fs::path start = fs::path(scratch) / "start";
    fs::create_directories(home);
    fs::create_directories(start);
    const fs::path before = fs::current_path();
    // A relative path would resolve under this folder, which is what makes a wrongly placed file
    // visible below.
    fs::current_path(start);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);

    EXPECT_EQ(ReaderMemory::FilePath().utf8_string(), (home / ".config/tempmon/tempmon.conf").string());
    {
        // This object is gone before the later read, so the new one there must get its value from
        // the file.
        ReaderMemory memory;
        memory.SetLastReader("/dev/serial/by-id/usb-Maker_Reader_42-if00-port0");
    }
    std::ifstream file(home / ".config/tempmon/tempmon.conf");
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("Last=/dev/serial/by-id/usb-Maker_Reader_42-if00-port0"), std::string::npos)
        << saved;
    EXPECT_FALSE(fs::exists(start / "relative"));
    EXPECT_EQ(ReaderMemory().LastReader(), "/dev/serial/by-id/usb-Maker_Reader_42-if00-port0");

    ::setenv("XDG_CONFIG_HOME", (fs::path(scratch) / "xdg").c_str(), 1);
    EXPECT_EQ(ReaderMemory::FilePath().utf8_string(), std::string(scratch) + "/xdg/tempmon/tempmon.conf");

    // Leaves the folder before it is deleted, so later tests do not start in one that no longer
    // exists.
    fs::current_path(before);
    fs::remove_all(scratch);
}

// A configuration kept in a dotfiles folder and linked into place stays linked, and private.
TEST(ReaderMemoryTest, ALinkedPrivateFileIsWrittenBehindItsLinkAndStaysPrivate) {
    char scratch[] = "/tmp/reader-memory-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch), nullptr);
    const fs::path dotfiles = fs::path(scratch) / "dotfiles";
    const fs::path config = fs::path(scratch) / "config";
    fs::create_directories(dotfiles);
    fs::create_directories(config / "tempmon");
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // it is linked and read.
    std::ofstream(dotfiles / "tempmon.conf") << "[Reader]\nLast=COM3\n";
    fs::permissions(dotfiles / "tempmon.conf", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(dotfiles / "tempmon.conf", config / "tempmon/tempmon.conf");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    ReaderMemory memory;
    EXPECT_EQ(memory.LastReader(), "COM3");
    memory.SetLastReader("COM7");

    // Replacing the file at the link's path would have left a plain file here and the old value in
    // the dotfiles folder.
    EXPECT_TRUE(fs::is_symlink(config / "tempmon/tempmon.conf"));
    EXPECT_EQ(fs::status(dotfiles / "tempmon.conf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    std::ifstream file(dotfiles / "tempmon.conf");
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("Last=COM7"), std::string::npos) << saved;
    // Only the configuration itself remains: no temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 1);
}

// The console's line limit is read from the file by hand: missing, malformed or zero gives the default,
// anything else is clamped to what the console's ring allows.
TEST(ReaderMemoryTest, ConsoleLinesComeFromTheFileWithinTheRingsRange) {
    char scratch[] = "/tmp/reader-memory-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch), nullptr);
    ::setenv("XDG_CONFIG_HOME", scratch, 1);
    fs::create_directories(fs::path(scratch) / "tempmon");
    // Spaces around the number are accepted, but "12k" is malformed as a whole and not read as 12.
    // 5 is raised to 100 and 99999999999 lowered to 10000000, while 0 and -4 give the default and
    // not the lower bound.
    const struct {
        const char* line;
        std::size_t lines;
    } cases[] = {
        {"", 20000},
        {"Lines=5000", 5000},
        {"Lines= 300 ", 300},
        {"Lines=5", 100},
        {"Lines=99999999999", 10000000},
        {"Lines=0", 20000},
        {"Lines=-4", 20000},
        {"Lines=lots", 20000},
        {"Lines=12k", 20000},
    };
    for (const auto& row : cases) {
        // Opening truncates the file, so each round sees only its own line, and a new ReaderMemory
        // reads it.
        std::ofstream(fs::path(scratch) / "tempmon/tempmon.conf") << "[Console]\n" << row.line << "\n";
        EXPECT_EQ(ReaderMemory().ConsoleLines(), row.lines) << row.line;
    }
    fs::remove_all(scratch);
}

} // namespace
