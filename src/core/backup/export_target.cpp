/*
 * Decides whether an export may write to a path, without changing anything. One read of the
 * registry records serves two checks: the path is first compared with the disks they name, and
 * after the test against the program's own files, any gap in the same records decides whether an
 * existing file is refused.
 */
#include "core/backup/export_target.hpp"

#include "core/lifecycle/file_io.hpp"
#include "core/lifecycle/seed.hpp"
#include "core/registry/registry.hpp"
#include "core/settings/settings.hpp"
#include "core/text/ascii.hpp"
#include "core/text/path_text.hpp"
#include "core/util/folder_place.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {
namespace fs = std::filesystem;

namespace {

// Only a file directly in the seed folder counts: "Dev.USER-DATA" there matches, while
// "old\dev.user-data" has two parts below the folder and does not.
bool is_seed(const fs::path& file) {
    auto place = place_in_folder(file, seed_folder());
    return place && place->size() == 1 && text::lower(place->front()).ends_with(".user-data");
}

bool is_own_file(const fs::path& file) {
    return is_same_or_inside(file, settings_path()) || is_seed(file) ||
           is_same_or_inside(file, data_dir() / "cache");
}

// While a record cannot be read, an existing file may be the disk of its machine: the export
// writes over none. A new file is no one's disk.
Status refuse_existing_file_while_unread(std::string_view name, const fs::path& file,
                                         const DistroRecords& registry) {
    if (registry.gap == RecordsGap::None)
        return success();
    std::error_code ec;
    auto status = fs::symlink_status(file, ec);
    // Tested before ec, because a missing file may set ec as well and is the one case that is
    // allowed.
    if (status.type() == fs::file_type::not_found)
        return success();
    if (ec)
        return io_error_on(file, ec);
    return error_message(fmt::format("{}: {} already exists, and {} could not be read to see "
                                     "whether it is a machine's disk — choose another file",
                                     name, path_text(file), registry.unread_text()));
}

} // namespace

Status check_export_target(std::string_view name, const fs::path& file) {
    auto registry = read_distro_records();
    for (const auto& held : registry.disk_folders()) {
        // An entry without a known disk file gives nothing to compare and is passed over.
        if (held.disk && is_same_or_inside(file, *held.disk))
            return error_message(fmt::format("{}: {} is the disk of {} — choose another file", name,
                                             path_text(file), held.owner));
    }
    if (is_own_file(file))
        return error_message(fmt::format("{}: {} is one of karv's own files — choose another file",
                                         name, path_text(file)));
    return refuse_existing_file_while_unread(name, file, registry);
}

} // namespace karv
