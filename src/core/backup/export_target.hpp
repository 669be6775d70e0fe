#pragma once
// Where a backup may be written: never over a machine's disk or a file the program keeps. An
// export replaces whatever file lies at its target.

#include "core/error.hpp"

#include <filesystem>
#include <string_view>

namespace karv {

// Refuses, for the export of `name`, a target that is a registered machine's disk (the file
// any record names in its folder, a record that names no distribution included: "{name}:
// {file} is the disk of {other} — choose another file") or one of the program's own files:
// settings.json, a cloud-init seed (USERPROFILE\.cloud-init\<any name>.user-data) or anything
// in the download cache ("{name}: {file} is one of karv's own files — choose another file").
// While a record or the key cannot be read, any existing file is refused too ("{name}: {file}
// already exists, and {what} could not be read to see whether it is a machine's disk — choose
// another file"). Paths compare as Windows finds them (core/util/folder_place.hpp). Changes
// nothing.
Status check_export_target(std::string_view name, const std::filesystem::path& file);

} // namespace karv
