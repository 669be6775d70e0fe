#pragma once
// The folder a new machine's disk goes into: data_dir()/<name>, for create, restore and clone
// alike. WSL's import writes ext4.vhdx there whatever is in it.

#include "core/error.hpp"
#include "core/registry/registry.hpp"

#include <filesystem>
#include <string_view>

namespace karv {

// Refuses the folder when it already holds an ext4.vhdx ("{name}: {folder} already holds an
// ext4.vhdx — choose another name") or another machine is registered at it, by a record that
// names no distribution too ("{name}: {folder} is where {other} keeps its disk — choose another
// name"): the import would write over that disk, or leave two machines on one folder. A move can
// put a machine's disk there. Changes nothing.
Status check_new_disk_folder(std::string_view name);

// Refuses a folder into which WSL would write a disk named `file_name` over a file already
// there: "{name}: {folder} already holds an ext4.vhdx — {advice}", or "… already holds a file
// named {file_name} — {advice}" for a disk of another name. Changes nothing.
Status refuse_folder_holding_a_disk(std::string_view name, const std::filesystem::path& folder,
                                    std::string_view advice,
                                    std::string_view file_name = default_vhd_file_name);

} // namespace karv
