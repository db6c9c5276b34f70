// readersim and the paths it is given for its control socket and its terminal link: files that are not
// its own stay untouched.
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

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
        // A simulator that started anyway would run until the time limit (status 124).
        const std::string command = std::string("timeout 5 ") + READERSIM_PATH + " " + option + " " + file +
                                    " </dev/null >/dev/null 2>" + messages;
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 1) << option;
        EXPECT_NE(contentOf(messages).find("refusing to replace " + file), std::string::npos)
            << option << ": " << contentOf(messages);
        EXPECT_EQ(contentOf(file), "keep me\n") << option;
    }
    std::remove(file.c_str());
    std::remove(messages.c_str());
}

} // namespace
