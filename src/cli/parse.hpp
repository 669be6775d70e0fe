#pragma once
// Turning the process's arguments into one parsed command, or into the text and exit status
// with which the parser itself ends the run (help, version, usage errors).

#include "cli/command.hpp"
#include "cli/grammar.hpp"

#include <map>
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

// The top-level command `karv` as the argument parser sees it, with the declaration of each
// of its (sub)commands and the text of the last value a check refused.
struct CliCommand {
    std::unique_ptr<CLI::App> app;
    std::map<const CLI::App*, const CommandSpec*> specs;
    std::shared_ptr<std::string> refused_value;
};

CliCommand build_cli_command();

// A usage error in the parser's error form: the message, the usage line of the command it
// arose in and the hint to `--help`.
std::string format_cli_error(const std::string& message, const CommandSpec& command,
                             const std::vector<std::string>& words);

// `args` is the whole argument list as the operating system hands it over (UTF-8 on Windows):
// args[0] is the program's path, whose file name usage lines and help show.
ParseOutcome parse_arguments(const std::vector<std::string>& args);

// Parses, and on help, version or a usage error prints the parser's text and ends the process.
Cli parse_cli(const std::vector<std::string>& args);

// The program name usage lines show: the file name of the program's path when it is valid
// Unicode, else "karv".
std::string program_name(const std::string& program_path);

} // namespace karv::cli
