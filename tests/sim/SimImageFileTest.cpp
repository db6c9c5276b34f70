// readersim and the image files it is given: only a regular file of bounded size becomes tag memory, at
// start (--image) as on the "load" control line; anything else is refused at once with its reason.
#include "CommandRun.h"
#include "ScratchDirectory.h"
#include "SimProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::HasSubstr;

namespace {

const std::string kReadersim = ShellQuoted(READERSIM);

struct ImageCase {
    const char* name;
    std::string path;
    const char* reason; // null: a valid image
};

std::vector<ImageCase> MakeCases(const std::string& folder) {
    const std::string zero = folder + "/zero.img";
    EXPECT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string fifo = folder + "/fifo.img";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = folder + "/folder.img";
    EXPECT_EQ(::mkdir(directory.c_str(), 0700), 0);
    // Valid lines, but far more comment than any image needs.
    const std::string oversize = folder + "/oversize.img";
    {
        std::ofstream file(oversize);
        file << "0 00010003\n";
        for (int line = 0; line < 400; ++line)
            file << "# " << std::string(60, 'x') << "\n";
    }
    return {
        {"/dev/zero through a symlink", zero, "a character device"},
        {"FIFO without a writer", fifo, "a FIFO"},
        {"directory", directory, "a directory"},
        {"oversize file", oversize, "larger than 16 KiB"},
        {"valid image", SimProcess::imagePath("continuous.img"), nullptr},
    };
}

TEST(SimImageFileTest, OnlyABoundedRegularFileIsLoadedAtStartOrByControlLine) {
    ScratchDirectory scratch;
    const std::vector<ImageCase> cases = MakeCases(scratch.path());
    SimProcess running; // a fresh tag, for the control line
    const std::string freshMemory = running.control("dump");
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reason == nullptr) {
            SimProcess started({"--image", c.path});
            EXPECT_THAT(started.control("dump"), HasSubstr("28 7F7E7D7C"));
            EXPECT_EQ(running.control("load " + c.path), "OK load " + c.path);
            EXPECT_EQ(running.control("dump"), started.control("dump"));
            continue;
        }
        // A simulator that waited or started anyway would run until the time limit (status 124).
        const CommandResult start =
            RunCommand("timeout 10 " + kReadersim + " --image " + ShellQuoted(c.path) + " --link " +
                       ShellQuoted(scratch.path() + "/tty") + " </dev/null 2>&1 >/dev/null");
        EXPECT_EQ(start.status, 2) << start.output;
        EXPECT_EQ(start.output,
                  "readersim: cannot read " + c.path + ": " + c.reason + ", not an image file\n");

        const std::string before = running.control("dump");
        EXPECT_EQ(running.control("load " + c.path),
                  "ERR cannot read " + c.path + ": " + c.reason + ", not an image file");
        EXPECT_EQ(running.control("dump"), before) << "the memory stays as it was";
    }
    EXPECT_NE(freshMemory, running.control("dump"));
}

} // namespace
