#pragma once
// Reading the parsed command out of the parser's matches, each field by its argument id.

#include "cli/command.hpp"
#include "cli/parse.hpp"
#include "core/error.hpp"

namespace karv::cli {

// The texts of a failed extraction: "the following required argument was not provided: {}",
// "a subcommand is required but one was not provided", "the subcommand '{}' wasn't
// recognized". The parser's own checks reject such input first, so these are a safety net.
// On failure `failed_in` is the command whose matches lacked what was needed.
Result<Cli> extract_cli(const CliCommand& command, const CLI::App*& failed_in);

// The values of the id `names`, in the order typed; none when the argument was not given.
std::optional<std::vector<std::string>> take_names(const CliCommand& command,
                                                   const CLI::App& matches);

// A decimal number from 0 to 4294967295: digits only, leading zeros allowed.
std::optional<std::uint32_t> parse_u32(std::string_view word);

} // namespace karv::cli
