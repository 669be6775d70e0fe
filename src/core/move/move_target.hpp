#pragma once
// Where a disk may be moved to: never onto another machine's disk. WSL's move writes ext4.vhdx
// into the target folder whatever is there, so a folder that holds one already, or that another
// distribution is registered at, would lose that machine.

#include "core/error.hpp"
#include "core/registry/registry.hpp"

#include <filesystem>

namespace karv {

// Refuses a target folder that is another registered distribution's folder (compared as
// Windows compares folders: separators, a trailing separator and letter case make no
// difference) or that already holds an ext4.vhdx. Changes nothing.
Status check_move_target(const DistroRecord& moving, const std::filesystem::path& target);

} // namespace karv
