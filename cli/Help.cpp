/*
 * Builds usage lines and help pages from the CLI11 command tree, and finds the first argument that
 * tree does not know, with the nearest known name as a suggestion. A help page is made by walking
 * from a command up to the program, turning options and subcommands into rows of name and
 * description, and setting these in two columns. The search for an unknown word goes the other
 * way, down the tree, one level for each subcommand it meets. No state is kept between calls; only
 * NameValues changes the tree, so it must run before any help that should show its value names.
 */
#include "Help.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

constexpr size_t kWidth = 80;      // the help fits a terminal of 80 columns
constexpr size_t kWidestName = 24; // a wider option name puts its description on the next line

// The command and its parents up to the program, the program first.
std::vector<const CLI::App*> Path(const CLI::App& command) {
    std::vector<const CLI::App*> path;
    for (const CLI::App* at = &command; at != nullptr; at = at->get_parent()) {
        // The walk goes upwards, so each parent is put in front. Callers rely on the result:
        // front() is the program, and a size of 1 means the command is the program itself.
        path.insert(path.begin(), at);
    }
    return path;
}

bool IsHelpOrVersion(const CLI::Option* option) {
    return option->check_name("--help") || option->check_name("--version");
}

// The options a command lists as its own: not the help flag, which every command lists last.
std::vector<const CLI::Option*> OwnOptions(const CLI::App& command, bool positional) {
    return command.get_options([positional](const CLI::Option* option) {
        // An option with both a dashed and a positional name counts as dashed, so it is listed
        // once, among the options.
        return option->nonpositional() != positional && !IsHelpOrVersion(option);
    });
}

bool TakesValue(const CLI::Option* option) {
    return option->get_expected_max() > 0; // a flag expects none
}

// The parser's own names say what a program reads, not what the user gives.
bool IsGeneric(std::string name) {
    static const std::set<std::string> kGeneric = {"TEXT",    "INT",  "UINT",     "FLOAT", "NUMBER",
                                                   "BOOLEAN", "ENUM", "POSITIVE", ""};
    // Only the part before a colon counts, because CLI11 appends the checks on a value to its
    // type: "TEXT:FILE" is as generic as "TEXT".
    return kGeneric.count(name.substr(0, name.find(':'))) != 0;
}

std::string ValueName(const CLI::Option* option) {
    const std::string name = option->get_type_name();
    return IsGeneric(name) ? "VALUE" : name.substr(0, name.find(':'));
}

// "-p, --port NAME", "--json", "COMMAND..."
std::string OptionShown(const CLI::Option* option) {
    if (!option->nonpositional()) {
        // An operand has no dashes to show, so its value name stands for it, with dots when it
        // takes more than one item.
        return ValueName(option) + (option->get_items_expected_max() > 1 ? "..." : "");
    }
    std::string shown;
    for (const std::string& name : option->get_snames()) {
        shown += (shown.empty() ? "-" : ", -") + name;
    }
    for (const std::string& name : option->get_lnames()) {
        shown += (shown.empty() ? "--" : ", --") + name;
    }
    return TakesValue(option) ? shown + " " + ValueName(option) : shown;
}

// "[-p NAME]": the shortest name.
std::string OptionInUsage(const CLI::Option* option) {
    // front() needs at least one short or long name, so this must not be called for a purely
    // positional option.
    const std::string name = !option->get_snames().empty() ? "-" + option->get_snames().front()
                                                           : "--" + option->get_lnames().front();
    return "[" + name + (TakesValue(option) ? " " + ValueName(option) : "") + "]";
}

// The words of the text from the given column on, each line after the first indented to it.
std::string Wrapped(const std::string& text, size_t column) {
    std::string result;
    // The caller has already filled the first line up to the column, or counts it as filled, so
    // the width is measured from there.
    size_t at = column;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(start, end - start);
        // Steps over the space; after the last word this lies past the end of the text, which ends
        // the loop.
        start = end + 1;
        if (word.empty()) {
            continue;
        }
        // The 1 is the space before the word: at 70, a word of 9 letters just fits (80) and one of
        // 10 moves to the next line (81). The first word of a line is never moved, so a word too
        // long for any line runs over instead of leaving an empty line.
        if (at > column && at + 1 + word.size() > kWidth) {
            result += "\n" + std::string(column, ' ');
            at = column;
        }
        if (at > column) {
            result += ' ';
            ++at;
        }
        result += word;
        at += word.size();
    }
    return result;
}

// One row of a help block: the name in the left column, the wrapped description in the right one.
struct Entry {
    std::string name;
    std::string description;
};

// A block without entries vanishes together with its heading, so callers need not test for it. The
// leading newline leaves an empty line before each block.
std::string Block(const std::string& heading, const std::vector<Entry>& entries, size_t nameWidth) {
    if (entries.empty()) {
        return std::string();
    }
    // Two spaces before the name and two after it: a name width of 24 puts the descriptions at
    // column 28.
    const size_t column = 2 + nameWidth + 2;
    std::string text = "\n" + heading + "\n";
    for (const Entry& entry : entries) {
        std::string line = "  " + entry.name;
        // With the descriptions at 28, a name of 24 letters stays on the line (2 + 24 + 2), while
        // one of 25 sends its description to the next.
        if (line.size() + 2 > column) {
            line += "\n" + std::string(column, ' ');
        } else {
            line += std::string(column - line.size(), ' ');
        }
        text += line + Wrapped(entry.description, column) + "\n";
    }
    return text;
}

std::vector<Entry> OptionEntries(const std::vector<const CLI::Option*>& options) {
    std::vector<Entry> entries;
    for (const CLI::Option* option : options) {
        std::string description = option->get_description();
        // Only dashed options are marked; a required operand gets no such note.
        if (option->get_required() && option->nonpositional()) {
            description += " (required)";
        }
        entries.push_back({OptionShown(option), description});
    }
    return entries;
}

std::vector<const CLI::App*> Subcommands(const CLI::App& command) {
    // Without a filter CLI11 returns only the subcommands met while parsing; a filter that accepts
    // everything returns all that are declared, which help needs even when nothing was parsed.
    return command.get_subcommands([](const CLI::App*) { return true; });
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values, so each char goes through unsigned char first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Letters left out, added or changed, and neighbours swapped, each counting one.
size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b. The extra row
    // and column stand for the empty start, from which j letters are added or i left out.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
            // Swapped neighbours cost one step from before the pair: "raed" is 1 away from "read",
            // where two changed letters would make it 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

const CLI::App* SubcommandNamed(const CLI::App& command, const std::string& name) {
    for (const CLI::App* sub : Subcommands(command)) {
        // check_name matches as the parser does, aliases included, so a word the parser takes is
        // not reported as unknown.
        if (sub->check_name(name)) {
            return sub;
        }
    }
    return nullptr;
}

std::vector<std::string> SubcommandNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::App* sub : Subcommands(command)) {
        names.push_back(sub->get_name());
    }
    return names;
}

// An option of the command, or of a parent whose options may follow it.
const CLI::Option* OptionNamed(const CLI::App& command, const std::string& name) {
    // The climb goes on only while the command lets its parent's options follow it; otherwise the
    // parent's options are unknown at this level.
    for (const CLI::App* at = &command; at != nullptr;
         at = at->get_fallthrough() ? at->get_parent() : nullptr) {
        if (const CLI::Option* option = at->get_option_no_throw(name)) {
            return option->nonpositional() ? option : nullptr;
        }
    }
    return nullptr;
}

std::vector<std::string> LongOptionNames(const CLI::App& command) {
    std::vector<std::string> names;
    // Climbs by the same rule as OptionNamed, so that a suggested option is one that may stand at
    // this place.
    for (const CLI::App* at = &command; at != nullptr;
         at = at->get_fallthrough() ? at->get_parent() : nullptr) {
        for (const CLI::Option* option : at->get_options()) {
            for (const std::string& name : option->get_lnames()) {
                names.push_back("--" + name);
            }
        }
    }
    return names;
}

// A negative number is a value, never an option.
bool LooksLikeOption(const std::string& arg) {
    // A lone "-" is too short to be an option, and "-5" and "-.5" are numbers.
    return arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1])) &&
           arg[1] != '.';
}

} // namespace

std::string UsageLine(const CLI::App& command) {
    const std::vector<const CLI::App*> path = Path(command);
    std::string usage = "usage: " + path.front()->get_name();
    // The program's own options are spelled out on every usage line; those of the commands below
    // it are shortened to [OPTIONS].
    for (const CLI::Option* option : OwnOptions(*path.front(), false)) {
        usage += " " + OptionInUsage(option);
    }
    for (size_t i = 1; i < path.size(); ++i) {
        usage += " " + path[i]->get_name();
        // The help flag is not among the own options, so a command that has nothing else shows no
        // [OPTIONS] here.
        if (!OwnOptions(*path[i], false).empty()) {
            usage += " [OPTIONS]";
        }
        for (const CLI::Option* positional : OwnOptions(*path[i], true)) {
            usage += " [" + OptionShown(positional) + "]";
        }
    }
    const std::vector<std::string> subcommands = SubcommandNames(command);
    // The program has its subcommands listed in a block of the help, so a placeholder stands for
    // them here; a deeper command names its own, joined by "|".
    if (path.size() == 1) {
        usage += " SUBCOMMAND [OPTIONS]";
    } else if (!subcommands.empty()) {
        std::string names;
        for (const std::string& name : subcommands) {
            names += (names.empty() ? "" : "|") + name;
        }
        usage += " " + names + " [OPTIONS]";
    }
    return usage;
}

std::string HelpText(const CLI::App& command) {
    const std::vector<const CLI::App*> path = Path(command);
    const CLI::App& program = *path.front();
    std::string title;
    for (const CLI::App* at : path) {
        title += (title.empty() ? "" : " ") + at->get_name();
    }
    // The usage is indented by 7, the width of "usage: ", so its further lines begin under the
    // program's name.
    std::string text = Wrapped(title + " - " + command.get_description(), 4) + "\n\n" +
                       Wrapped(UsageLine(command), 7) + "\n";

    std::vector<Entry> subcommands;
    for (const CLI::App* sub : Subcommands(command)) {
        subcommands.push_back({sub->get_name(), sub->get_description()});
    }
    const std::vector<Entry> operands = OptionEntries(OwnOptions(command, true));
    std::vector<Entry> own = OptionEntries(OwnOptions(command, false));
    // OwnOptions leaves out the help and version flags, so their rows are added by hand, last; the
    // version is listed for the program alone.
    if (path.size() == 1) {
        own.push_back({"-h, --help", "this help; a subcommand's with SUBCOMMAND --help or help SUBCOMMAND"});
        own.push_back({"--version", "the program's name and version"});
    } else {
        own.push_back({"-h, --help", "this help"});
    }
    // Options of the commands in between (history's --store for history export).
    std::vector<std::pair<std::string, std::vector<Entry>>> inherited;
    // Goes from the nearest parent outwards and leaves out both ends: with a path of 3 only
    // path[1] is visited, with 2 or 1 nothing.
    for (size_t i = path.size() - 1; i > 1; --i) {
        std::vector<Entry> entries = OptionEntries(OwnOptions(*path[i - 1], false));
        if (!entries.empty()) {
            inherited.emplace_back("Options of " + path[i - 1]->get_name() + ":", std::move(entries));
        }
    }
    const std::vector<Entry> global = OptionEntries(OwnOptions(program, false));

    // All blocks share one name width, so every entry must be collected before the first block is
    // written. Names above kWidestName do not count, or a single long one would push all
    // descriptions to the right.
    size_t nameWidth = 0;
    auto widen = [&nameWidth](const std::vector<Entry>& entries) {
        for (const Entry& entry : entries) {
            if (entry.name.size() <= kWidestName) {
                nameWidth = std::max(nameWidth, entry.name.size());
            }
        }
    };
    widen(subcommands);
    widen(operands);
    widen(own);
    widen(global);
    for (const auto& block : inherited) {
        widen(block.second);
    }

    text += Block("Subcommands:", subcommands, nameWidth);
    text += Block("Arguments:", operands, nameWidth);
    // For the program itself, own and global hold the same options, so the global block is written
    // only for subcommands.
    if (path.size() == 1) {
        text += Block("Options, before or after the subcommand:", own, nameWidth);
    } else {
        text += Block("Options:", own, nameWidth);
        for (const auto& [heading, entries] : inherited) {
            text += Block(heading, entries, nameWidth);
        }
        text += Block("Global options, before or after the subcommand:", global, nameWidth);
    }
    text += "\n" +
            Wrapped("Exit status: 0 done, 1 failure, 2 bad usage, 3 no reader, 4 no tag, 5 reader error, "
                    "128+N ended by signal N. More in the manual: man " +
                        program.get_name(),
                    0) +
            "\n";
    return text;
}

// Gives the named options a telling value name, here and in all commands below. An option whose
// type name is not generic keeps it, so once a pair has set such a name a later pair does not
// replace it.
void NameValues(CLI::App& command, const std::vector<std::pair<std::string, std::string>>& names) {
    for (CLI::Option* option : command.get_options([](CLI::Option*) { return true; })) {
        for (const auto& [name, value] : names) {
            if (option->check_name(name) && IsGeneric(option->get_type_name())) {
                option->type_name(value);
            }
        }
    }
    for (CLI::App* sub : command.get_subcommands([](CLI::App*) { return true; })) {
        NameValues(*sub, names);
    }
}

std::string NearestName(const std::string& typed, const std::vector<std::string>& candidates) {
    const std::string word = Lower(typed);
    if (word.empty()) {
        return std::string();
    }
    // The start of one name alone ("conf"), but not a single letter.
    std::vector<std::string> started;
    for (const std::string& candidate : candidates) {
        if (word.size() >= 2 && Lower(candidate).rfind(word, 0) == 0) {
            started.push_back(candidate);
        }
    }
    // Several names with the same start decide nothing; the edit distance below may still single
    // one out.
    if (started.size() == 1) {
        return started.front();
    }
    // One or two slips, fewer in a short word; two names equally near are no answer.
    const size_t allowed = word.size() <= 4 ? 1 : 2;
    std::string nearest;
    // Starts one above the limit, so a candidate counts only when it comes within the allowed
    // number of slips.
    size_t best = allowed + 1;
    bool tie = false;
    for (const std::string& candidate : candidates) {
        const size_t distance = EditDistance(word, Lower(candidate));
        if (distance < best) {
            best = distance;
            nearest = candidate;
            // A nearer name clears a tie between farther ones: distances 2, 2, 1 give the third
            // candidate, while 1, 1 give none.
            tie = false;
        } else if (distance == best) {
            tie = true;
        }
    }
    return best <= allowed && !tie ? nearest : std::string();
}

// Follows the arguments as far as needed to tell option, value, subcommand and operand apart,
// without checking values. The level is the command reached so far; it decides which names are
// known and goes back with the result.
UnknownWord FindUnknownWord(const CLI::App& program, const std::vector<std::string>& args) {
    const CLI::App* level = &program;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            break;
        }
        if (LooksLikeOption(arg)) {
            // Cuts off an attached value, so "--port=COM3" is looked up as "--port".
            const std::string name = arg.substr(0, arg.find('='));
            const bool isLong = name.rfind("--", 0) == 0;
            // "-vp COM3": only the last of a cluster of short flags may take a value.
            const std::string last = isLong ? name : "-" + name.substr(name.size() - 1);
            // Checks the letters of a cluster except the last, which is looked up below: in "-vp"
            // this loop sees only "-v".
            for (size_t c = 1; !isLong && c + 1 < name.size(); ++c) {
                if (OptionNamed(*level, std::string("-") + name[c]) == nullptr) {
                    return {std::string("-") + name[c], std::string(), level, true};
                }
            }
            const CLI::Option* option = OptionNamed(*level, last);
            if (option == nullptr) {
                // Only long names get a suggestion; a single letter is too little to guess from.
                return {last, isLong ? NearestName(last, LongOptionNames(*level)) : std::string(), level,
                        true};
            }
            if (TakesValue(option) && arg.find('=') == std::string::npos && (isLong || name.size() == 2)) {
                // The next argument is this option's value: without the step, COM3 in "--port
                // COM3" would be looked up as a word of its own.
                ++i;
            }
            continue;
        }
        // Subcommands are tried before operands, so a word that names one descends even where the
        // level also takes operands.
        if (const CLI::App* sub = SubcommandNamed(*level, arg)) {
            level = sub;
            continue;
        }
        if (!OwnOptions(*level, true).empty()) {
            continue; // an operand, e.g. a reader command
        }
        if (Subcommands(*level).empty()) {
            break; // a word too many, which the parser names
        }
        // Reached only when the level has subcommands, takes no operands and knows no such name.
        return {arg, NearestName(arg, SubcommandNames(*level)), level, false};
    }
    return {};
}

// Follows the words down from the program, one level each; no words at all give the program
// itself. On the first unknown word it returns null and fills in unknown, which is otherwise left
// untouched.
const CLI::App* CommandNamed(const CLI::App& program, const std::vector<std::string>& words,
                             UnknownWord& unknown) {
    const CLI::App* command = &program;
    for (const std::string& word : words) {
        const CLI::App* sub = SubcommandNamed(*command, word);
        if (sub == nullptr) {
            unknown = {word, NearestName(word, SubcommandNames(*command)), command, false};
            return nullptr;
        }
        command = sub;
    }
    return command;
}
