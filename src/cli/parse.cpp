#include "cli/parse.hpp"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>

namespace karv::cli {

std::unique_ptr<CLI::App> build_cli_command() {
    return std::make_unique<CLI::App>("Manage Ubuntu WSL virtual machines.", "karv");
}

ParseOutcome parse_arguments(const std::vector<std::string>&) {
    return ParseExit{"error: the parser is not ready yet\n", true, 2};
}

Cli parse_cli(const std::vector<std::string>& args) {
    auto outcome = parse_arguments(args);
    if (auto* cli = std::get_if<Cli>(&outcome))
        return std::move(*cli);
    auto& exit = std::get<ParseExit>(outcome);
    std::FILE* stream = exit.to_stderr ? stderr : stdout;
    (void)std::fwrite(exit.text.data(), 1, exit.text.size(), stream);
    (void)std::fflush(stream);
    std::exit(exit.status);
}

} // namespace karv::cli
