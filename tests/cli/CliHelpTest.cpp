// tempmon-cli's help and its answers to mistyped words: the texts a person reads, word for word.
#include "CliProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

// Tail shared by the subcommand help texts. The program's own help carries the same three entries
// under a different heading and goes on with -h and --version, so its test spells them out again:
// a change of wording has to be made in both places. The text ends in a single newline, which is
// why callers add "\n" to get the blank line before kExitStatus.
const char* const kGlobalOptions =
    "Global options, before or after the subcommand:\n"
    "  -p, --port NAME  COM name, device path or network reader address (default:\n"
    "                   scan COM1 to COM9); measure and inventory --watch take it\n"
    "                   once for each reader\n"
    "  --json           one JSON object a line\n"
    "  -v, --verbose    every line of the reader console on standard error\n";

// Closing paragraph of the program's help and of a subcommand's help alike. The tests below expect
// two of its codes: 0 for a help text and 2 for bad usage.
const char* const kExitStatus =
    "Exit status: 0 done, 1 failure, 2 bad usage, 3 no reader, 4 no tag, 5 reader\n"
    "error, 128+N ended by signal N. More in the manual: man tempmon-cli\n";

// Nothing here opens a port; should it, it finds none.
class CliHelpTest : public ::testing::Test {
protected:
    // The variables are set in the test's own process, so they have to be in place before RunCli
    // starts the program. They are not removed afterwards; the next SetUp simply writes them
    // again.
    void SetUp() override {
        // Covers COM1 to COM9, the ports the help names as the default scan. The last argument of
        // setenv, 1, replaces a value already present, so a port mapped on the developer's machine
        // does not leak into the run.
        for (int n = 1; n <= 9; ++n) {
            ::setenv(("DRAVLINK_COM" + std::to_string(n)).c_str(), "/nonexistent/tempmon-cli-help-test", 1);
        }
    }
};

// The same text by the help subcommand and by --help, on standard output, exit 0.
void ExpectHelp(const std::vector<std::string>& helpArgs, const std::vector<std::string>& flagArgs,
                const std::string& text) {
    // Both spellings are held against one expected text, so they cannot drift apart. The braces
    // copy the two vectors into a temporary list that lives as long as the loop.
    for (const std::vector<std::string>& args : {helpArgs, flagArgs}) {
        // The last word tells the two runs apart in a failure: for the scan case the trace reads
        // "scan" for the help subcommand and "--help" for the option. An empty argument list would
        // break back().
        SCOPED_TRACE(args.back());
        const CliResult run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, text);
        // Help that was asked for is a result, not a complaint, so standard error has to stay
        // empty. Usage errors are the reverse: their text goes to standard error.
        EXPECT_EQ(run.err, "");
    }
}

// Compared as a whole, so a new subcommand, a reordered list or a different line break fails here
// until the expected text is changed too. kGlobalOptions does not fit in, because the heading
// differs and two more options follow without a blank line.
TEST_F(CliHelpTest, TheProgramsHelpListsSubcommandsAndOptionsWithoutParserNoise) {
    ExpectHelp(
        {"help"}, {"--help"},
        std::string("tempmon-cli - the KTR4820 tag operations of tempmon from the command line\n"
                    "\n"
                    "usage: tempmon-cli [-p NAME] [--json] [-v] SUBCOMMAND [OPTIONS]\n"
                    "\n"
                    "Subcommands:\n"
                    "  scan             find the reader and print its port and name\n"
                    "  devices          search the network for device servers\n"
                    "  device-config    give a device server a fixed address or switch it to DHCP\n"
                    "  console          send reader commands and see every console line of the\n"
                    "                   session\n"
                    "  inventory        UID, AFI and DSFID of the tag in the field\n"
                    "  configure        Configure Tag: prepare the tag for batteryless measurement\n"
                    "  measure          batteryless measurement, once or as a series\n"
                    "  read             Get Monitor Results: the report, the samples or the tag image\n"
                    "  setup            set the tag up for a logging run: start, interval, limits\n"
                    "  history          the measurement history: its sessions or its records\n"
                    "  help             this help, or the help of the subcommand named\n"
                    "\n"
                    "Options, before or after the subcommand:\n"
                    "  -p, --port NAME  COM name, device path or network reader address (default:\n"
                    "                   scan COM1 to COM9); measure and inventory --watch take it\n"
                    "                   once for each reader\n"
                    "  --json           one JSON object a line\n"
                    "  -v, --verbose    every line of the reader console on standard error\n"
                    "  -h, --help       this help; a subcommand's with SUBCOMMAND --help or help\n"
                    "                   SUBCOMMAND\n"
                    "  --version        the program's name and version\n"
                    "\n") +
            kExitStatus);
}

// Two subcommands are compared word for word, one without arguments of its own and one with
// arguments and an option. The other six named in the loop are searched for unwanted words and for
// the shared options, so their own wording is not pinned here.
TEST_F(CliHelpTest, ASubcommandsHelpListsItsOwnAndTheGlobalOptions) {
    ExpectHelp({"help", "scan"}, {"scan", "--help"},
               std::string("tempmon-cli scan - find the reader and print its port and name\n"
                           "\n"
                           "usage: tempmon-cli [-p NAME] [--json] [-v] scan\n"
                           "\n"
                           "Options:\n"
                           "  -h, --help       this help\n"
                           "\n") +
                   kGlobalOptions + "\n" + kExitStatus);
    // The flag form also puts --port COM3 ahead of the subcommand: --help has to win over the port
    // and print the same text as the help subcommand. The summary is too long for one line here
    // and continues with an indent of four spaces.
    ExpectHelp(
        {"help", "console"}, {"--port", "COM3", "console", "--help"},
        std::string("tempmon-cli console - send reader commands and see every console line of the\n"
                    "    session\n"
                    "\n"
                    "usage: tempmon-cli [-p NAME] [--json] [-v] console [OPTIONS] [COMMAND...]\n"
                    "\n"
                    "Arguments:\n"
                    "  COMMAND...       reader commands to send after connecting, e.g. 4C16n; without\n"
                    "                   them on a terminal: a prompt for them, with line editing and\n"
                    "                   history, until Ctrl-D or quit\n"
                    "\n"
                    "Options:\n"
                    "  --log FILE       append every console line with its time to FILE\n"
                    "  -h, --help       this help\n"
                    "\n") +
            kGlobalOptions + "\n" + kExitStatus);
    // No parser types, ranges or option relations anywhere: a value is named for what it is.
    for (const char* command : {"measure", "inventory", "read", "setup", "device-config", "history"}) {
        SCOPED_TRACE(command);
        const CliResult run = RunCli({"help", command});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The search heeds case and also matches inside longer words, so a placeholder such as
        // POINT would fail on INT. Placeholders like NAME, FILE or SECONDS pass.
        for (const char* noise :
             {"FLOAT", "TEXT", "INT", "VALUE", "Excludes", "Needs", "REQUIRED", " in ["}) {
            EXPECT_THAT(run.out, ::testing::Not(HasSubstr(noise)));
        }
        // The newline in front ties the heading to the start of a line, and the text runs on into
        // the first option, so nothing may come between the two. The checks below tie the other
        // two options to a line start in the same way.
        EXPECT_THAT(run.out,
                    HasSubstr("\nGlobal options, before or after the subcommand:\n  -p, --port NAME "));
        EXPECT_THAT(run.out, HasSubstr("\n  --json "));
        EXPECT_THAT(run.out, HasSubstr("\n  -v, --verbose "));
    }
}

// One command line with the complete answer expected on standard error: the usage line, directly
// followed by the message.
struct MistypeCase {
    std::vector<std::string> args;
    // Usage of the subcommand that was reached before the error, or the program's own where none
    // was. Ends in a newline, because the message is appended as it stands.
    const char* usage;
    const char* message;
};

// A word that names nothing gets the name it most likely meant, or where to find them all; a bad value
// the range it must lie in. Each is bad usage (2) and nothing reaches standard output.
TEST_F(CliHelpTest, AMistypedWordIsAnsweredWithWhatItMayHaveMeant) {
    // Used where no subcommand was recognised. "help mesure" does not get it: there the bad word
    // is an argument of help, so the usage of help is shown.
    const char* top = "usage: tempmon-cli [-p NAME] [--json] [-v] SUBCOMMAND [OPTIONS]\n";
    // The near misses differ in kind: a missing letter (measur, lst, --evry), swapped letters
    // (sacn) and a bare beginning (conf). "frobnicate" is close to no name and gets the pointer to
    // the list instead of a guess.
    const MistypeCase cases[] = {
        {{"measur"}, top, "tempmon-cli: 'measur' is not a subcommand; did you mean 'measure'?\n"},
        {{"--port", "COM3", "sacn"}, top, "tempmon-cli: 'sacn' is not a subcommand; did you mean 'scan'?\n"},
        {{"conf"}, top, "tempmon-cli: 'conf' is not a subcommand; did you mean 'configure'?\n"},
        {{"frobnicate"},
         top,
         "tempmon-cli: 'frobnicate' is not a subcommand (tempmon-cli help lists them)\n"},
        {{"help", "mesure"},
         "usage: tempmon-cli [-p NAME] [--json] [-v] help [SUBCOMMAND...]\n",
         "tempmon-cli: 'mesure' is not a subcommand; did you mean 'measure'?\n"},
        {{"history", "lst"},
         "usage: tempmon-cli [-p NAME] [--json] [-v] history [OPTIONS] list|export [OPTIONS]\n",
         "tempmon-cli: 'lst' is not a subcommand of history; did you mean 'list'?\n"},
        {{"measure", "--evry", "5"},
         "usage: tempmon-cli [-p NAME] [--json] [-v] measure [OPTIONS]\n",
         "tempmon-cli: unknown option '--evry'; did you mean '--every'?\n"},
        {{"measure", "--every", "-1"},
         "usage: tempmon-cli [-p NAME] [--json] [-v] measure [OPTIONS]\n",
         "tempmon-cli: --every: give a number of seconds from 0.1 to 86400, not \"-1\"\n"},
        // A word too many where no subcommand can stand is no mistyped one.
        {{"inventory", "--watch", "1", "2"},
         "usage: tempmon-cli [-p NAME] [--json] [-v] inventory [OPTIONS]\n",
         "tempmon-cli: The following argument was not expected: 2\n"},
        {{"measure", "--every"},
         "usage: tempmon-cli [-p NAME] [--json] [-v] measure [OPTIONS]\n",
         "tempmon-cli: --every needs a value: SECONDS\n"},
        {{},
         top,
         "tempmon-cli: give a subcommand: scan, devices, device-config, console, inventory, configure, "
         "measure, read, setup, history, help\n"},
    };
    for (const MistypeCase& c : cases) {
        // front() on an empty vector is undefined behaviour, and the last case has no arguments,
        // so it gets a label of its own.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        const CliResult run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, 2);
        // Equality, not a search: a further line before, between or after the two parts fails the
        // case.
        EXPECT_EQ(run.err, std::string(c.usage) + c.message);
        EXPECT_EQ(run.out, "");
    }
}

// A script that reads the JSON Lines learns why a run ended: a usage error with --json is also one error
// record on standard output, with --json before the bad word or after it, and standard error says what it
// says without --json. "--" ends the options, so a --json after it asks for nothing.
TEST_F(CliHelpTest, WithJsonAUsageErrorIsAlsoOneErrorRecordWhereverJsonStands) {
    struct Case {
        std::vector<std::string> args;
        bool jsonAfterToo; // false where a --json after the last word would be taken as its value
    };
    // The cases fail for different reasons, so that no kind of usage error bypasses the record.
    // "COM3" and "com3" count as the same port despite their case. The last case names a device
    // but gives neither an address nor --dhcp.
    const Case cases[] = {
        {{"measure", "--bogus"}, true},                          // unknown option
        {{"frobnicate"}, true},                                  // unknown subcommand
        {{"measure", "--every"}, false},                         // missing value
        {{"measure", "--every", "-1"}, true},                    // value out of range
        {{"history"}, true},                                     // missing subcommand
        {{"help", "mesure"}, true},                              // unknown help topic
        {{"--port", "COM3", "--port", "COM4", "read"}, true},    // several ports where one is taken
        {{"--port", "COM3", "measure", "--port", "com3"}, true}, // a port twice
        {{"device-config", "--hardware-address", "00:11:22:aa:bb:cc"}, true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string>& args = c.args;
        SCOPED_TRACE(::testing::PrintToString(args));
        // The run without --json is the reference: its standard error supplies the message
        // expected in the record. ASSERT is used because a wrong exit code or stray output here
        // would make the comparisons below meaningless.
        const CliResult text = RunCli(args);
        ASSERT_EQ(text.exitCode, 2);
        ASSERT_EQ(text.out, "");
        // The message stands on the line after the usage. Searching with the newline in front
        // finds the prefix at a line start, not somewhere within the usage text.
        const std::string::size_type reason = text.err.find("\ntempmon-cli: ");
        ASSERT_NE(reason, std::string::npos) << text.err;
        // Cuts out the bare message: 14 is the length of the prefix searched for, newline
        // included, and 15 also drops the final newline. With "usage\ntempmon-cli: bad\n", 23
        // characters long, reason is 5, so 23 - 5 - 15 = 3 characters remain: "bad".
        const std::string message = text.err.substr(reason + 14, text.err.size() - reason - 15);

        std::vector<std::vector<std::string>> runs = {{"--json"}};
        runs.front().insert(runs.front().end(), args.begin(), args.end());
        // "measure --every" is the case left out: --json behind it would be read as the number of
        // seconds, which is a different error.
        if (c.jsonAfterToo) {
            runs.push_back(args);
            runs.back().push_back("--json");
        }
        for (const std::vector<std::string>& withJson : runs) {
            SCOPED_TRACE(withJson.front() == "--json" ? "--json first" : "--json last");
            const CliResult json = RunCli(withJson);
            EXPECT_EQ(json.exitCode, 2);
            // The record is an addition: the text for a person must not change or vanish because
            // JSON was asked for.
            EXPECT_EQ(json.err, text.err);
            const std::vector<std::string> lines = json.outLines();
            ASSERT_EQ(lines.size(), 1u) << json.out;
            // With false as the last argument a line that is not JSON yields a discarded value
            // instead of an exception. is_object() then fails on it and the line itself is shown.
            const nlohmann::json record = nlohmann::json::parse(lines[0], nullptr, false);
            ASSERT_TRUE(record.is_object()) << lines[0];
            // value() returns the default when the key is missing, and these defaults differ from
            // what is expected, so a missing field fails the check without throwing.
            EXPECT_EQ(record.value("event", ""), "error");
            EXPECT_EQ(record.value("exit_code", 0), 2);
            EXPECT_EQ(record.value("message", ""), message);
            // The time differs from run to run, so its presence is all that is checked.
            EXPECT_TRUE(record.contains("time"));
        }
    }
    // The unknown option still makes this bad usage. Empty standard output shows that --json
    // behind "--" was taken as a plain word.
    const CliResult afterEnd = RunCli({"measure", "--bogus", "--", "--json"});
    EXPECT_EQ(afterEnd.exitCode, 2);
    EXPECT_EQ(afterEnd.out, "");
}

} // namespace
