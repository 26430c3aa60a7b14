#pragma once
// The command line's grammar: the commands, their options and their help texts, and the parse
// of one invocation. Options may stand before or after the positional arguments, as
// "--name VALUE" or "--name=VALUE"; "--" ends the options.
// Pure functions and data; safe from any thread.

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Exit codes of every command.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;   // the operation failed; the message says why
inline constexpr int kExitUsage = 2;    // wrong usage
inline constexpr int kExitNotReady = 3; // the controller did not become ready in time
inline constexpr int kExitDue = 4;      // due: an upload is due
inline constexpr int kExitLineHeld = 5; // upload --due: another program held the line throughout the wait

// Wrong usage: the message goes to standard error with a pointer to the command's help.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operation failed: the message goes to standard error.
class CommandFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandSpec {
    std::string name;
    std::set<std::string> value_options; // "--time", ...
    std::set<std::string> flag_options;  // "--json", ...
    std::string help;
    std::set<std::string> repeatable_options = {}; // value options that may be given more than once
};

const std::vector<CommandSpec>& command_specs();
// The specs of programmes and calendar (ProgrammeSpecs.cpp).
void add_programme_specs(std::vector<CommandSpec>& specs);
// Also finds "--version", whose help text is the version line: parse_args turns --version into a
// help request for it.
const CommandSpec* find_command(const std::string& name);
// The overview shown by --help without a command.
std::string general_help();

struct ParsedArgs {
    std::string command; // empty when none was given
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>> values; // in the order given
    std::set<std::string> flags;
    std::optional<std::string> db;
    std::optional<std::string> programme; // --programme beside --db, for a command that has no own --programme
    bool help = false;

    bool has(const std::string& option) const { return values.count(option) || flags.count(option); }
    // The option's value (the first, for a repeatable option).
    std::optional<std::string> value(const std::string& option) const;
    // Every value of the option, in the order given; empty when it was not given.
    std::vector<std::string> all_values(const std::string& option) const;
};

// Throws UsageError for an unknown command or option, a missing value or an option given twice
// (unless the command lets it repeat).
ParsedArgs parse_args(const std::vector<std::string>& args);
