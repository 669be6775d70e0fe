#include "core/backup/export_target.hpp"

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

bool is_seed(const fs::path& file) {
    auto place = place_in_folder(file, seed_folder());
    return place && place->size() == 1 && text::lower(place->front()).ends_with(".user-data");
}

bool is_own_file(const fs::path& file) {
    return is_same_or_inside(file, settings_path()) || is_seed(file) ||
           is_same_or_inside(file, data_dir() / "cache");
}

} // namespace

Status check_export_target(std::string_view name, const fs::path& file) {
    for (const auto& record : list_distro_records()) {
        if (!record.base_path.empty() && is_same_or_inside(file, record.base_path / "ext4.vhdx"))
            return error_message(fmt::format("{}: {} is the disk of {} — choose another file", name,
                                             path_text(file), record.name));
    }
    if (is_own_file(file))
        return error_message(fmt::format("{}: {} is one of karv's own files — choose another file",
                                         name, path_text(file)));
    return success();
}

} // namespace karv
