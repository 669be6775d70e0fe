/*
 * Runs the subcommands that create, control and describe distributions. Those that take several
 * names go through for_each_name with a core function as the operation; the others make one call.
 * Listing and info fetch their data first and print only once it has arrived, so an error leaves
 * no half-printed table.
 */
#include "cli/dispatch.hpp"
#include "cli/info_block.hpp"
#include "cli/table.hpp"
#include "core/info/details.hpp"
#include "core/lifecycle/lifecycle.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace karv::cli {

namespace {

// The first failing name ends the loop; later names are not touched.
template <class Operation>
Status for_each_name(const std::vector<std::string>& names, Operation operation) {
    // For a, b and c where b fails, a stays done and the error of b is returned; nothing is rolled
    // back. An empty list is a success.
    for (const auto& name : names)
        KARV_TRY(operation(name));
    return success();
}

Status list() {
    // An empty list is only what a working WSL confirms; anything else is WSL's error.
    auto rows = list_distributions();
    if (!rows.ok())
        return std::move(rows).error();
    if (rows->empty()) {
        print_out("No WSL distributions registered.\n");
        return success();
    }
    // The default distribution is marked in its name cell, as in "dev *", and the line below the
    // table explains the mark. "Managed" is asked for each row by name, as it is not part of the
    // row.
    auto table = new_table({"Name", "State", "Version", "Managed"});
    for (const auto& row : *rows)
        add_table_row(table, {row.is_default ? fmt::format("{} *", row.name) : row.name, row.state,
                              row.version, is_managed(row.name) ? "yes" : "no"});
    print_table(table);
    print_out("* default distribution\n");
    return success();
}

Status info(const std::string& name) {
    auto details = distribution_details(name, true);
    if (!details)
        return std::move(details).error();
    print_pairs(info_pairs(*details));
    return success();
}

} // namespace

// create, start, stop and delete differ only in the operation passed on, so they share the stop at
// the first failure.
Status run_distro_command(const Command& command) {
    using C = Command;
    return std::visit(
        [](const auto& arm) -> Status {
            using T = std::decay_t<decltype(arm)>;
            if constexpr (std::is_same_v<T, C::Create>)
                return for_each_name(arm.names, create_distribution);
            else if constexpr (std::is_same_v<T, C::Start>)
                return for_each_name(arm.names, start_distribution);
            else if constexpr (std::is_same_v<T, C::Stop>)
                return for_each_name(arm.names, terminate_distribution);
            else if constexpr (std::is_same_v<T, C::Delete>)
                return for_each_name(arm.names, delete_distribution);
            else if constexpr (std::is_same_v<T, C::List>)
                return list();
            else if constexpr (std::is_same_v<T, C::Connect>)
                return connect_distribution(arm.name, arm.new_);
            else if constexpr (std::is_same_v<T, C::Info>)
                return info(arm.name);
            else
                return error_message("not a distribution subcommand");
        },
        command.value);
}

} // namespace karv::cli
