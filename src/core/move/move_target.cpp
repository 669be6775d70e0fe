#include "core/move/move_target.hpp"

#include "core/lifecycle/file_io.hpp"
#include "core/lifecycle/new_disk_folder.hpp"
#include "core/platform/full_path.hpp"
#include "core/text/ascii.hpp"
#include "core/text/path_text.hpp"
#include "core/util/folder_place.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {
namespace fs = std::filesystem;

namespace {

// Another machine's folder, or one inside it: WSL would write over its disk there, or a delete
// of that machine would take this disk along with its folder. A record that names no
// distribution is another machine's too.
Status refuse_other_machines_folder(const DistroRecord& moving, const fs::path& folder) {
    for (const auto& other : read_distro_records().disk_folders()) {
        if (other.key == moving.key)
            continue;
        auto place = place_in_folder(folder, other.folder);
        if (!place)
            continue;
        if (place->empty())
            return error_message(fmt::format("{}: {} is where {} keeps its disk — choose another "
                                             "folder",
                                             moving.name, path_text(folder), other.owner));
        return error_message(fmt::format("{}: {} is inside {}, where {} keeps its disk — choose "
                                         "another folder",
                                         moving.name, path_text(folder), path_text(other.folder),
                                         other.owner));
    }
    return success();
}

// The data folder's folder of another name is the one a later create or delete of that name
// uses: the delete would remove this disk, the create import over it.
Status refuse_data_folder_of_another_name(const DistroRecord& moving, const fs::path& folder) {
    auto data = data_dir();
    auto place = place_in_folder(folder, data);
    if (!place || place->empty() || text::lower(place->front()) == text::lower(moving.name))
        return success();
    const auto& other = place->front();
    if (place->size() == 1)
        return error_message(fmt::format("{}: {} is karv's folder for {} — choose another folder",
                                         moving.name, path_text(folder), other));
    return error_message(fmt::format("{}: {} is inside {}, karv's folder for {} — choose another "
                                     "folder",
                                     moving.name, path_text(folder),
                                     path_text(data / path_from_utf8(other)), other));
}

} // namespace

Status check_move_target(const DistroRecord& moving, const fs::path& target) {
    std::error_code ec;
    auto folder = platform::full_path(target, ec);
    if (ec)
        return io_error_on(target, ec);
    KARV_TRY(refuse_other_machines_folder(moving, folder));
    KARV_TRY(refuse_data_folder_of_another_name(moving, folder));
    const std::string_view advice = "choose a folder without one";
    KARV_TRY(refuse_folder_holding_a_disk(moving.name, folder, advice));
    // A disk registered in place keeps its own file name: the move may write a file of that name
    // too, over whatever the folder holds by it.
    if (moving.vhd_file_name && *moving.vhd_file_name != default_vhd_file_name)
        return refuse_folder_holding_a_disk(moving.name, folder, advice, *moving.vhd_file_name);
    return success();
}

} // namespace karv
