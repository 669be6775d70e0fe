/*
 * Runs the subcommands for backups, disks and the upkeep of distributions. run_disk_command visits
 * the variant and hands the arm's fields to one core function, whose Status goes back unchanged.
 * Only the disk listing and mounting need more work here: they have output to print, and mounting
 * has options to gather first.
 */
#include "cli/dispatch.hpp"
#include "cli/table.hpp"
#include "core/backup/backup.hpp"
#include "core/compact/compact.hpp"
#include "core/disks/disks.hpp"
#include "core/info/human_size.hpp"
#include "core/manage/manage.hpp"
#include "core/move/move.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace karv::cli {

namespace {

// Whether the target names a disk image. Only the last letters count, and no character outside
// ASCII lower-cases to one of ".vhdx", so ASCII lower-casing decides as full Unicode would.
bool is_disk_image(std::string target) {
    std::transform(target.begin(), target.end(), target.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    // The length is tested first because the subtraction is unsigned and would wrap round for a
    // target shorter than the suffix.
    auto ends_with = [&](std::string_view suffix) {
        return target.size() >= suffix.size() &&
               target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // Both endings are needed: "Data.VHDX" becomes "data.vhdx", whose last four characters are
    // "vhdx" and not ".vhd", so only the second test matches. A device such as \\.\PHYSICALDRIVE1
    // matches neither.
    return ends_with(".vhd") || ends_with(".vhdx");
}

Status disks() {
    auto listed = list_physical_disks(false);
    if (!listed.ok())
        return std::move(listed).error();
    // Tested after the error, so "no disks" is printed only when the listing itself worked, and it
    // counts as a success.
    if (listed->empty()) {
        print_out("No mountable physical disks.\n");
        return success();
    }
    auto table = new_table({"Device", "Model", "Size", "Bus"});
    for (const auto& disk : *listed)
        add_table_row(table,
                      {disk.device_id, disk.model, human_size(disk.size), disk.interface_type});
    print_table(table);
    return success();
}

Status mount(const Command::Mount& arm) {
    MountOptions options;
    options.partition = arm.partition;
    options.filesystem = arm.filesystem;
    options.name = arm.name;
    // Derived from the target's ending alone; the file is not opened or looked for here.
    options.vhd = is_disk_image(arm.target);
    options.bare = arm.bare;
    // On success this yields the mount point, which is printed because the user may not have
    // chosen it.
    auto point = mount_disk(arm.target, options);
    if (!point.ok())
        return std::move(point).error();
    print_out(fmt::format("mounted at {}\n", *point));
    return success();
}

} // namespace

// The branches are `if constexpr` because the arms have different fields: `arm.file` would not
// compile for Shutdown. The visitor must still accept every alternative, hence the last branch,
// which gives an error for a Command of another group.
Status run_disk_command(const Command& command) {
    using C = Command;
    return std::visit(
        [](const auto& arm) -> Status {
            using T = std::decay_t<decltype(arm)>;
            if constexpr (std::is_same_v<T, C::Export>)
                return export_distribution(arm.name, arm.file, arm.vhd);
            else if constexpr (std::is_same_v<T, C::Restore>)
                return import_distribution(arm.name, arm.file);
            else if constexpr (std::is_same_v<T, C::Clone>)
                return clone_distribution(arm.source, arm.name);
            else if constexpr (std::is_same_v<T, C::Move>)
                return move_distribution(arm.name, arm.directory);
            else if constexpr (std::is_same_v<T, C::Compact>)
                return compact_distribution(arm.name);
            else if constexpr (std::is_same_v<T, C::Sparse>)
                return set_sparse(arm.name, !arm.off);
            else if constexpr (std::is_same_v<T, C::Default>)
                return set_default_distribution(arm.name);
            else if constexpr (std::is_same_v<T, C::Shutdown>)
                return shutdown_wsl();
            else if constexpr (std::is_same_v<T, C::Disks>)
                return disks();
            else if constexpr (std::is_same_v<T, C::Mount>)
                return mount(arm);
            else if constexpr (std::is_same_v<T, C::Unmount>)
                return unmount_disk(arm.target);
            else
                return error_message("not a disk or backup subcommand");
        },
        command.value);
}

} // namespace karv::cli
