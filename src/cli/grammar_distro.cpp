#include "cli/grammar.hpp"

namespace karv::cli {

namespace {

ArgSpec names_arg() {
    return {.id = "names", .positional = true, .value_name = "NAMES", .multiple = true};
}

ArgSpec name_arg() {
    return {.id = "name", .positional = true, .value_name = "NAME", .required = true};
}

} // namespace

std::vector<CommandSpec> distro_subcommands() {
    return {
        {.name = "create", .about = "Create one or more WSL distributions", .args = {names_arg()}},
        {.name = "start", .about = "Start one or more WSL distributions", .args = {names_arg()}},
        {.name = "stop",
         .about = "Stop (terminate) one or more WSL distributions",
         .args = {names_arg()}},
        {.name = "delete", .about = "Delete one or more WSL distributions", .args = {names_arg()}},
        {.name = "list", .about = "List WSL distributions"},
        {.name = "connect",
         .about = "Open a shell in a WSL distribution",
         .args = {name_arg(),
                  {.id = "new",
                   .short_name = 'n',
                   .long_name = "new",
                   .help = "Create the distribution first",
                   .type = ValueType::Flag}}},
        {.name = "info",
         .about = "Show everything known about a distribution",
         .args = {name_arg()}},
    };
}

} // namespace karv::cli
