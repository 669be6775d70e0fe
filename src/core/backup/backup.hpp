#pragma once
// Backups and copies of distributions: export to a file (a tarball, or the virtual disk as a
// .vhdx), import from such a file into the distribution's own folder in the data folder, and
// clone through a temporary tarball.

#include "core/error.hpp"

#include <filesystem>
#include <string_view>

namespace karv {

// Writes the distribution to `file` (stopping it first when it runs). The backup is written
// beside the file under a temporary name and only takes the file's place once wsl.exe
// succeeded, so a failed export never harms an older backup at that path. A machine's disk or
// one of the program's own files is never a target (check_export_target).
Status export_distribution(std::string_view name, const std::filesystem::path& file, bool vhd);
// Registers a new distribution from a backup, in data_dir()/<name>; a file whose extension is
// "vhdx" in any letter case is imported as a virtual disk. The new name must be a valid new
// distribution name, and its folder must hold no disk (check_new_disk_folder). When uid 1000
// inside is the program's default user, DefaultUid becomes 1000.
Status import_distribution(std::string_view name, const std::filesystem::path& file);
// Copies a distribution under a new name through a tarball in a temporary folder.
Status clone_distribution(std::string_view source, std::string_view name);

} // namespace karv
