#pragma once
// The help and usage texts, rendered from the declaration.

#include "cli/grammar.hpp"

#include <string>
#include <vector>

namespace karv::cli {

// `words` is the program name followed by the subcommand names down to `command`, as the
// usage line shows them ("karv", "forward", "add").
std::string usage_line(const CommandSpec& command, const std::vector<std::string>& words);

// The whole help of a command, ending with a line feed. `long_form` (asked with `--help`)
// shows the long about where a command has one. `top` adds the version flag.
std::string render_help(const CommandSpec& command, const std::vector<std::string>& words,
                        bool long_form, bool top);

// The label of an argument as help and error texts show it: "<NAME>", "[PATH]", "[NAMES]...",
// "--partition <PARTITION>", "--bare".
std::string argument_label(const ArgSpec& arg);

} // namespace karv::cli
