#pragma once
// The command line declared once, as data: every subcommand with its about text and every
// argument with its id, form, value name, help text, value type and whether it is required.
// The argument parser is built from it, the help is rendered from it, and the parsed values
// are read back by the same ids.

#include <string>
#include <vector>

namespace karv::cli {

enum class ValueType {
    Text, // the word as typed; must be valid Unicode
    Path, // the word as the operating system hands it over
    Flag, // no value: true when given
    U32,  // a decimal number from 0 to 4294967295
};

struct ArgSpec {
    std::string id; // also the field of the parsed command that receives the value
    bool positional = false;
    char short_name = 0;    // 0: none
    std::string long_name;  // without the two dashes; empty for positionals
    std::string value_name; // shown in place of the value; empty for flags
    std::string help;       // empty: no description
    ValueType type = ValueType::Text;
    bool required = false;
    bool multiple = false; // one or more values (only `names`)
};

struct CommandSpec {
    std::string name;
    std::string about;
    std::string long_about; // shown by `--help` in place of the about when not empty
    std::vector<ArgSpec> args;
    std::vector<CommandSpec> subcommands; // a group command requires one of these
};

// The seven distribution subcommands, create to info.
std::vector<CommandSpec> distro_subcommands();
// export, restore, clone, move, compact, sparse, default, shutdown, disks, mount, unmount.
std::vector<CommandSpec> disk_subcommands();
// open, terminal, code, vm, forward, usb, task, gui.
std::vector<CommandSpec> host_subcommands();
// The nested subcommands of `task`: list, add, remove, run.
std::vector<CommandSpec> task_subcommands();

// The top-level command `karv` with its 26 subcommands in declaration order.
const CommandSpec& cli_grammar();

inline constexpr const char* kProgramName = "karv";
inline constexpr const char* kProgramVersion = "0.3.0";
inline constexpr const char* kProgramAbout = "Manage Ubuntu WSL virtual machines.";

} // namespace karv::cli
