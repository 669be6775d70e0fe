#include "core/lifecycle/lifecycle.hpp"

#include "core/lifecycle/distro_name.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/lifecycle/seed.hpp"
#include "core/platform/remove_tree.hpp"
#include "core/registry/registry.hpp"
#include "core/report.hpp"
#include "core/util/folder_place.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <system_error>

namespace karv {
namespace {

// A record whose disk lies in the folder or anywhere below it: a move may have put it there,
// and it must not go with the folder. A record that names no distribution counts too: WSL may
// still keep its disk there.
const DiskFolder* disk_in(const std::filesystem::path& folder,
                          const std::vector<DiskFolder>& folders) {
    for (const auto& held : folders)
        if (is_same_or_inside(held.folder, folder))
            return &held;
    return nullptr;
}

// Why the folder must stay, when it must: it holds a machine's disk, or a record that could not
// be read may say it does.
std::optional<std::string> reason_to_keep(const std::filesystem::path& folder) {
    auto registry = read_distro_records();
    auto folders = registry.disk_folders();
    if (const auto* other = disk_in(folder, folders))
        return fmt::format("it holds the disk of {}", other->owner);
    switch (registry.gap) {
    case RecordsGap::Key:
        return std::string("the WSL registry key could not be read to see whether it holds "
                           "another machine's disk");
    case RecordsGap::Record:
        return registry.unread_text() +
               " could not be read to see whether it holds that machine's disk";
    case RecordsGap::None:
        break;
    }
    return std::nullopt;
}

// The program names its folders and seeds only after names that pass the new-name check.
// Any other name (WSL may hold older ones) has no files of the program, and joining it to a
// folder could point elsewhere: "cache" is the download cache, and Windows drops a trailing dot,
// so "dev." would be the folder of "dev".
void remove_program_files(std::string_view name) {
    if (!check_new_distro_name(name).ok())
        return;
    auto folder = data_dir() / path_from_utf8(name);
    if (auto why = reason_to_keep(folder))
        report_line(fmt::format("{}: kept {} — {}", name, path_text(folder), *why));
    else
        (void)platform::remove_tree(folder); // a folder that is gone or stays is no failure
    auto seed = seed_path(name);
    std::error_code ec;
    if (seed.ok())
        std::filesystem::remove(*seed, ec);
}

} // namespace

Status delete_distribution(std::string_view name) {
    auto registered = is_registered(name);
    if (!registered.ok())
        return std::move(registered).error();
    if (!*registered) {
        report_line(fmt::format("{}: not registered", name));
        return success();
    }
    // Asked before the unregistering: a seed a user wrote by hand for a distribution of their
    // own is theirs, and stays.
    bool managed = is_managed(name);
    report_line(fmt::format("{}: removing WSL distribution", name));
    auto code = run_wsl_inherit({"--unregister", std::string(name)});
    if (!code.ok())
        return std::move(code).error();
    if (*code != 0)
        return error_message(fmt::format("{}: wsl --unregister failed", name));
    // The disk's folder goes only once WSL no longer holds the distribution, whatever its exit
    // status said.
    auto still = is_registered(name);
    if (!still.ok())
        return std::move(still).error();
    if (*still)
        return error_message(fmt::format("{}: still registered after wsl --unregister", name));
    if (managed)
        remove_program_files(name);
    return success();
}

} // namespace karv
