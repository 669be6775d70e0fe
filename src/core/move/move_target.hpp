#pragma once
// Where a disk may be moved to: never onto another machine's disk. WSL's move writes ext4.vhdx
// into the target folder whatever is there, so a folder that holds one already, or that another
// distribution is registered at, would lose that machine; and a folder that another machine's
// delete removes would lose this one.

#include "core/error.hpp"
#include "core/registry/registry.hpp"

#include <filesystem>

namespace karv {

// Refuses a target folder that is another registered distribution's folder or lies inside it
// (a record that names no distribution but gives a folder counts as another distribution),
// that lies inside the data folder's folder of another name (data_dir()/<other name>, which a
// create or delete of that name uses), or that already holds an ext4.vhdx or, for a disk
// registered under a name of its own, a file of that name ("{name}: {folder} already holds a file
// named {file} — choose a folder without one"). Folders compare as Windows finds them
// (core/util/folder_place.hpp). Changes nothing.
Status check_move_target(const DistroRecord& moving, const std::filesystem::path& target);

} // namespace karv
