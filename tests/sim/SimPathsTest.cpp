// readersim and the paths it is given for its control socket and its terminal link: files that are not
// its own stay untouched.
#include "ChildProcess.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// A refusal comes at once; a simulator still running then has started anyway.
constexpr int kRefusalLimitMs = 5000;

std::string contentOf(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(SimPathsTest, ExistingFileAtTheControlOrLinkPathIsRefusedAndKept) {
    const std::string file = testing::TempDir() + "/readersim-precious.txt";
    const std::string messages = testing::TempDir() + "/readersim-refusal.txt";
    for (const char* option : {"--control", "--link"}) {
        std::ofstream(file) << "keep me\n";
        std::remove(messages.c_str());
        ChildOptions options;
        options.in = ChildStream::Null;
        options.out = ChildStream::Null;
        options.err = ChildStream::File;
        options.errFile = messages;
        ChildProcess sim({READERSIM_PATH, option, file}, options);
        int status = -1;
        ASSERT_TRUE(sim.WaitFor(kRefusalLimitMs, &status)) << option << ": the simulator started anyway";
        EXPECT_EQ(status, 1) << option;
        EXPECT_NE(contentOf(messages).find("refusing to replace " + file), std::string::npos)
            << option << ": " << contentOf(messages);
        EXPECT_EQ(contentOf(file), "keep me\n") << option;
    }
    std::remove(file.c_str());
    std::remove(messages.c_str());
}

} // namespace
