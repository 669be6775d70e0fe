#include "cli/entry.hpp"

#include "cli/dispatch.hpp"
#include "cli/parse.hpp"
#include "core/platform/console.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace karv::cli {

namespace {

int run_arguments(const std::vector<std::string>& args) {
    platform::prepare_console();
    Cli cli = parse_cli(args);
    Status status = run(std::move(cli));
    if (status.ok())
        return 0;
    print_err(fmt::format("error: {}\n", status.error().text()));
    return 1;
}

} // namespace

int cli_main(int argc, char** argv) {
    return run_arguments(std::vector<std::string>(argv, argv + argc));
}

} // namespace karv::cli
