// tempmon-cli console as a person uses it: the test is the terminal (a pseudo-terminal pair, the program
// on its slave side as standard input and output, its own session and foreground), readersim the reader.
#include "CliProcess.h"
#include "SimProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

constexpr auto kWait = std::chrono::seconds(20);
const std::string kPrompt = "COM3> ";

// tempmon-cli with a terminal for standard input and output; standard error goes to a pipe, apart.
class TerminalCli {
public:
    explicit TerminalCli(const std::vector<std::string>& args) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        const std::string slave = ::ptsname(master_);
        int errPipe[2];
        if (::pipe(errPipe) != 0) {
            throw std::runtime_error("pipe failed");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // A session of its own whose controlling terminal is the slave: Ctrl-C typed reaches it alone.
            ::setsid();
            const int terminal = ::open(slave.c_str(), O_RDWR);
            ::dup2(terminal, STDIN_FILENO);
            ::dup2(terminal, STDOUT_FILENO);
            ::dup2(errPipe[1], STDERR_FILENO);
            ::close(terminal);
            ::close(errPipe[0]);
            ::close(errPipe[1]);
            ::close(master_);
            std::vector<std::string> copies = args;
            std::string program = TEMPMON_CLI_PATH;
            std::vector<char*> argv{program.data()};
            for (std::string& arg : copies) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(errPipe[1]);
        err_ = errPipe[0];
    }
    ~TerminalCli() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
        ::close(err_);
    }

    void Type(const std::string& keys) {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    }

    // Reads the screen until it holds the text after the given position; false when the time runs out.
    bool WaitFor(const std::string& text, size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (screen_.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !Pump(100)) {
                return false;
            }
        }
        return true;
    }

    // Waits for the program's end: its exit code, -1 when it did not end in time.
    int Finish() {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return -1;
            }
            Pump(20);
        }
        pid_ = -1;
        while (Pump(0)) {
        }
        for (char buffer[4096];;) {
            const ssize_t got = ::read(err_, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            err_text_.append(buffer, static_cast<size_t>(got));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Waits for the prompt after the position and for the line editor to take the keys one by one: keys
    // typed before would be read as a line (Ctrl-D there would become no key at all).
    bool AtPrompt(size_t from = 0) {
        if (!WaitFor(kPrompt, from)) {
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        termios modes{};
        // A pseudo-terminal's master side reports the modes of its slave side.
        while (::tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ICANON) != 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Pump(5);
        }
        return true;
    }

    // Types the keys of a command and waits for the reader's answer and the prompt after it.
    bool Answered(const std::string& keys) {
        const size_t mark = screen_.size();
        Type(keys);
        return WaitFor("RX << ", mark) && AtPrompt(screen_.find("RX << ", mark));
    }

    const std::string& screen() const { return screen_; }
    const std::string& err() const { return err_text_; }

private:
    bool Pump(int waitMs) {
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, waitMs) <= 0) {
            return waitMs > 0; // nothing yet is no end
        }
        char buffer[4096];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            return false; // the slave side is closed: the program has gone
        }
        screen_.append(buffer, static_cast<size_t>(got));
        return true;
    }

    int master_ = -1;
    int err_ = -1;
    pid_t pid_ = -1;
    std::string screen_;
    std::string err_text_;
};

class CliPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = SealedScratch("tempmon-cli-prompt");
        std::filesystem::create_directories(scratch_);
        // No user's ~/.editrc changes the keys.
        ::setenv("HOME", scratch_.c_str(), 1);
        sim_ = std::make_unique<SimProcess>();
        sim_->mapToCom(3);
    }
    void TearDown() override {
        sim_.reset();
        std::filesystem::remove_all(scratch_);
    }

    size_t CountSent(const std::string& command) const {
        const std::vector<std::string> commands = sim_->receivedCommands();
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), command));
    }
    void ExpectFieldOffAndGoodbyeLast() const {
        const std::vector<std::string> commands = sim_->receivedCommands();
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[commands.size() - 2], "F00000");
        EXPECT_EQ(commands.back(), "1000");
    }

    std::filesystem::path scratch_;
    std::unique_ptr<SimProcess> sim_;
};

TEST_F(CliPromptTest, ATypedCommandIsAnsweredWithItsTimeTheUpArrowRecallsItAndCtrlDSaysGoodbye) {
    const std::string log = (scratch_ / "session.log").string();
    TerminalCli cli({"console", "--log", log});
    ASSERT_TRUE(cli.AtPrompt()) << cli.screen();

    size_t mark = cli.screen().size();
    ASSERT_TRUE(cli.Answered("4C16n\r")) << cli.screen();
    const std::string answered = cli.screen().substr(mark);
    EXPECT_TRUE(std::regex_search(answered, std::regex(R"(\n\d\d:\d\d:\d\d\.\d{3} TX >> S4C16n\r\n)")))
        << answered;
    EXPECT_TRUE(std::regex_search(answered, std::regex(R"(\n\d\d:\d\d:\d\d\.\d{3} RX << A4C160y0)")))
        << answered;
    EXPECT_EQ(CountSent("4C16n"), 1u);

    // The up arrow brings the line back; Enter sends it again.
    mark = cli.screen().size();
    ASSERT_TRUE(cli.Answered("\x1b[A\r")) << cli.screen();
    EXPECT_EQ(CountSent("4C16n"), 2u) << cli.screen().substr(mark);

    // Ctrl-D on an empty line: the field off and "1000" as every command ends, and a clean exit.
    cli.Type("\x04");
    EXPECT_EQ(cli.Finish(), 0) << cli.err();
    ExpectFieldOffAndGoodbyeLast();
    EXPECT_TRUE(std::regex_search(cli.screen(), std::regex(R"(\d\d:\d\d:\d\d\.\d{3} TX >> S1000\r\n)")))
        << cli.screen();

    // The log keeps the whole session, each line with its date, time and zone, the goodbye too.
    std::ifstream file(log);
    const std::regex stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(?:[+-]\d\d:\d\d|Z) (.*))");
    std::vector<std::string> kept;
    for (std::string line; std::getline(file, line);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
        kept.push_back(match[1]);
    }
    EXPECT_THAT(kept, Contains("Connected Reader: RKA-01"));
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "TX >> S4C16n"), 2);
    EXPECT_THAT(kept, Contains(::testing::StartsWith("RX << A4C160y0")));
    EXPECT_THAT(kept, Contains("TX >> S1000"));
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), "TORVEXA close PORT");
}

// A command the reader refuses (NAK) is said on standard error and the session goes on; typed or given, it
// ends the run with the reader-error code.
TEST_F(CliPromptTest, ARefusedCommandIsSaidAndEndsTheRunWithAReaderError) {
    {
        TerminalCli cli({"console"});
        ASSERT_TRUE(cli.AtPrompt()) << cli.screen();
        ASSERT_TRUE(cli.Answered("ZZ\r")) << cli.screen();
        ASSERT_TRUE(cli.Answered("4C16n\r")) << cli.screen();
        EXPECT_EQ(CountSent("4C16n"), 1u) << "the session goes on after a refused command";
        cli.Type("\x04");
        EXPECT_EQ(cli.Finish(), 5) << cli.err();
        EXPECT_THAT(cli.err(), HasSubstr("tempmon-cli: ZZ: the reader refused the command (NAK)\n"));
        ExpectFieldOffAndGoodbyeLast();
    }

    sim_->clearLog();
    const CliResult given = RunCli({"console", "ZZ", "4C16n"});
    EXPECT_EQ(given.exitCode, 5) << given.err;
    EXPECT_THAT(given.err, HasSubstr("ZZ: the reader refused the command (NAK)"));
    EXPECT_EQ(CountSent("4C16n"), 0u) << "the commands after a refused one are not sent";
    ExpectFieldOffAndGoodbyeLast();
}

TEST_F(CliPromptTest, CtrlCAtThePromptEndsTheSessionWithTheFieldOffAndExit130) {
    TerminalCli cli({"console"});
    ASSERT_TRUE(cli.AtPrompt()) << cli.screen();
    cli.Type("4C1");
    cli.Type("\x03");
    EXPECT_EQ(cli.Finish(), 130) << cli.err();
    EXPECT_EQ(CountSent("4C1"), 0u);
    ExpectFieldOffAndGoodbyeLast();
}

// A log that cannot be kept ends the run before the reader is opened, with the reason.
TEST_F(CliPromptTest, ALogThatIsNoRegularFileIsRefusedBeforeAnythingIsSent) {
    const std::filesystem::path fifo = scratch_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {scratch_.string(), "it is a folder, not a regular file"},
        {fifo.string(), "it is a named pipe (FIFO), not a regular file"},
        {(scratch_ / "none" / "log").string(),
         "the folder " + (scratch_ / "none").string() + " does not exist"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        const CliResult run = RunCli({"console", "--log", path, "4C16n"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr("Cannot write " + path + ": " + reason));
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(sim_->receivedCommands().empty());
}

} // namespace
