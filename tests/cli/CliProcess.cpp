/*
 * Starts the command line program as a child, collects what it prints and hands back its text and
 * exit code. The waiting methods and the two finishing ones share one reading step, Pump, which
 * moves bytes from the child's pipes into result_ and closes a pipe at its end. Nothing reads in
 * the background, so result_ grows only while one of those calls runs. A test that redirects COM
 * names calls SealedScratch before starting a child, because the child inherits the environment of
 * that moment.
 */
#include "CliProcess.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sstream>
#include <unistd.h>

// A last piece without a newline counts as a line, while a closing newline adds no empty one:
// "a\nb" gives two lines, "a\n" gives one.
std::vector<std::string> CliResult::outLines() const {
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

namespace {

ChildOptions CliOptions(int outPipeBytes, CliLaunch launch) {
    ChildOptions options;
    options.out = launch.out == CliLaunch::Out::DevFull  ? ChildStream::Full
                  : launch.out == CliLaunch::Out::Closed ? ChildStream::Closed
                                                         : ChildStream::Pipe;
    // Never the terminal the tests run from: a console without commands would prompt on it.
    options.in = ChildStream::Null;
    options.err = ChildStream::Pipe;
    options.outPipeBytes = outPipeBytes;
    options.hangupIgnored = launch.hangupIgnored;
    options.stopSignal = SIGKILL;
    return options;
}

std::vector<std::string> CliArgv(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {TEMPMON_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

} // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, int outPipeBytes, CliLaunch launch)
    : process_(CliArgv(args), CliOptions(outPipeBytes, launch)) {}

CliProcess::~CliProcess() = default;

bool CliProcess::Pump(int waitMs) {
    pollfd fds[2] = {{process_.OutFd(), POLLIN, 0}, {process_.ErrFd(), POLLIN, 0}};
    if (process_.OutFd() < 0 && process_.ErrFd() < 0) {
        return false;
    }
    // A time-out and an interrupted poll both count as not ended yet, so the caller's own deadline
    // decides. poll skips an entry whose descriptor is negative, which lets one pipe go on after
    // the other has closed.
    if (::poll(fds, 2, waitMs) <= 0) {
        return true;
    }
    std::string* texts[2] = {&result_.out, &result_.err};
    for (int i = 0; i < 2; ++i) {
        // POLLHUP can come with bytes still in the pipe, so a hang-up is read like data and the
        // stream closes only once read returns no bytes.
        if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t count = ::read(fds[i].fd, chunk, sizeof chunk);
        if (count > 0) {
            texts[i]->append(chunk, static_cast<size_t>(count));
        } else if (i == 0) {
            process_.CloseOut();
        } else {
            process_.CloseErr();
        }
    }
    return process_.OutFd() >= 0 || process_.ErrFd() >= 0;
}

bool CliProcess::WaitForOutLines(size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (static_cast<size_t>(std::count(result_.out.begin(), result_.out.end(), '\n')) < count) {
        if (std::chrono::steady_clock::now() > deadline || !Pump(50)) {
            return false;
        }
    }
    return true;
}

bool CliProcess::WaitUntil(const std::function<bool(const CliResult&)>& done,
                           std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done(result_)) {
        if (std::chrono::steady_clock::now() > deadline || !Pump(50)) {
            return false;
        }
    }
    return true;
}

void CliProcess::Signal(int signalNumber) {
    process_.Signal(signalNumber);
}

void CliProcess::CloseOutput() {
    process_.CloseOut();
}

CliResult CliProcess::Finish() {
    // Both pipes are emptied before the wait, since a child blocked on a full pipe would never
    // exit.
    while (Pump(1000)) {
    }
    result_.exitCode = process_.Wait();
    return result_;
}

CliResult CliProcess::FinishWithin(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Pump(50)) {
        // Past the deadline the loop goes on until the pipes end, so text printed before the kill
        // is kept.
        if (std::chrono::steady_clock::now() > deadline) {
            process_.Signal(SIGKILL);
        }
    }
    return Finish();
}

CliResult RunCli(const std::vector<std::string>& args) {
    CliProcess process(args);
    return process.Finish();
}

std::filesystem::path SealedScratch(const std::string& name) {
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() /
        (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    for (int n = 1; n <= 9; ++n) {
        const std::string missing = (scratch / ("missing-com" + std::to_string(n))).string();
        ::setenv(("DRAVLINK_COM" + std::to_string(n)).c_str(), missing.c_str(), 1);
    }
    return scratch;
}
