#include "core/lifecycle/new_disk_folder.hpp"

#include "core/lifecycle/file_io.hpp"
#include "core/registry/registry.hpp"
#include "core/util/folder_place.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

namespace karv {
namespace fs = std::filesystem;

Status refuse_folder_holding_a_disk(std::string_view name, const fs::path& folder,
                                    std::string_view advice, std::string_view file_name) {
    auto disk = folder / path_from_utf8(file_name);
    std::error_code ec;
    bool taken = fs::exists(disk, ec);
    if (ec)
        return io_error_on(disk, ec);
    if (!taken)
        return success();
    if (file_name == default_vhd_file_name)
        return error_message(
            fmt::format("{}: {} already holds an ext4.vhdx — {}", name, path_text(folder), advice));
    return error_message(fmt::format("{}: {} already holds a file named {} — {}", name,
                                     path_text(folder), file_name, advice));
}

Status check_new_disk_folder(std::string_view name) {
    auto folder = data_dir() / path_from_utf8(name);
    KARV_TRY(refuse_folder_holding_a_disk(name, folder, "choose another name"));
    for (const auto& other : read_distro_records().disk_folders()) {
        auto place = place_in_folder(folder, other.folder);
        if (place && place->empty())
            return error_message(fmt::format("{}: {} is where {} keeps its disk — choose another "
                                             "name",
                                             name, path_text(folder), other.owner));
    }
    return success();
}

} // namespace karv
