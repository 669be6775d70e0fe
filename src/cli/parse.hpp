#pragma once
// Turning the process's arguments into one parsed command, or into the text and exit status
// with which the parser itself ends the run (help, version, usage errors).

#include "cli/command.hpp"

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace CLI {
class App;
}

namespace karv::cli {

// A parse that ends the run before any subcommand: what to print, where, and the status
// (0 for help and version, 2 for usage errors and for a bare invocation).
struct ParseExit {
    std::string text;
    bool to_stderr = false;
    int status = 0;
    bool operator==(const ParseExit&) const = default;
};

using ParseOutcome = std::variant<Cli, ParseExit>;

// The top-level command `karv` with all 26 subcommands declared.
std::unique_ptr<CLI::App> build_cli_command();

// `args` is the whole argument list as the operating system hands it over (UTF-8 on Windows):
// args[0] is the program's path, whose file name usage lines and help show.
ParseOutcome parse_arguments(const std::vector<std::string>& args);

// Parses, and on help, version or a usage error prints the parser's text and ends the process.
Cli parse_cli(const std::vector<std::string>& args);

} // namespace karv::cli
