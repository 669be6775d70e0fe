/*
 * Sends a parsed subcommand to one of three group functions, chosen at compile time from the type
 * of the variant's arm. The group function gets the whole Command and visits it a second time to
 * reach the arm's fields. The two print functions beside it carry the text that the groups show.
 */
#include "cli/dispatch.hpp"

#include "core/platform/std_output.hpp"

#include <type_traits>

namespace karv::cli {

namespace {

template <class T, class... Ts> constexpr bool is_one_of = (std::is_same_v<T, Ts> || ...);

} // namespace

void print_out(std::string_view text) {
    // A closed pipe or a full disk must not end the command: the text is simply lost.
    platform::write_stdout(text);
}

void print_err(std::string_view text) {
    platform::write_stderr(text);
}

Status run(Cli cli) {
    return std::visit(
        [&](const auto& arm) -> Status {
            using C = Command;
            using T = std::decay_t<decltype(arm)>;
            // The two lists must agree with the branches in the group functions, or a subcommand
            // ends in its group's error.
            if constexpr (is_one_of<T, C::Create, C::Start, C::Stop, C::Delete, C::List, C::Connect,
                                    C::Info>)
                return run_distro_command(cli.command);
            else if constexpr (is_one_of<T, C::Export, C::Restore, C::Clone, C::Move, C::Compact,
                                         C::Sparse, C::Default, C::Shutdown, C::Disks, C::Mount,
                                         C::Unmount>)
                return run_disk_command(cli.command);
            else
                return run_host_command(cli.command);
        },
        cli.command.value);
}

} // namespace karv::cli
