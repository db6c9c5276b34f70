#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

// The help of tempmon-cli reads like the summary of a manual page: the command and what it does, its
// usage line, its options with a value name each (FILE, SECONDS) and the global options; no parser
// types, ranges or option relations, which the descriptions say in words where they matter.

// The usage line, "usage: tempmon-cli [-p NAME] [--json] [-v] measure [OPTIONS]", of the program or one of
// its subcommands.
std::string UsageLine(const CLI::App& command);

// The whole help of the program or one of its subcommands, ending with a line end.
std::string HelpText(const CLI::App& command);

// Gives the options of the command and its subcommands the value names the help shows, by long name
// (e.g. {"--store", "FILE"}) where none was given as the option was made; the help shows "VALUE" for an
// option without one.
void NameValues(CLI::App& command, const std::vector<std::pair<std::string, std::string>>& names);

// The one name among the candidates the typed word was most likely meant to be (a letter left out, added,
// changed or two swapped, or the start of just one name); empty when none is close enough.
std::string NearestName(const std::string& typed, const std::vector<std::string>& candidates);

// A word on the command line that names no subcommand or option where it stands, and the nearest name it
// may have meant (empty: none).
struct UnknownWord {
    std::string word;
    std::string nearest;
    const CLI::App* command = nullptr; // where it stands
    bool option = false;
};
// The first such word in the arguments, if any (word empty: none).
UnknownWord FindUnknownWord(const CLI::App& program, const std::vector<std::string>& args);

// The command that "help a b" names: the program itself for no words; on a word that names nothing,
// null, with unknown telling which.
const CLI::App* CommandNamed(const CLI::App& program, const std::vector<std::string>& words,
                             UnknownWord& unknown);
