#pragma once
// The names a new distribution may take. A new name ends up in folder paths, in the cloud-init
// seed and on a root command line, so only the characters WSL itself accepts for a new
// distribution pass. Names of distributions that already exist are never put through this.

#include "core/error.hpp"

#include <string_view>

namespace karv {

// Success for ASCII letters, digits, ".", "_" and "-", not ending in "." (so neither "." nor
// "..") and never "cache" in any letter case (the download cache's folder); otherwise the
// error "{}: invalid distribution name". A name that passes this but is a device name (see
// below) fails with that check's error.
Status check_new_distro_name(std::string_view name);

// Whether a file or folder named after the distribution (its folder in the data folder, its
// seed, a clone's temporary tarball) stays where it is put. Names WSL already holds are
// checked with this where such a path is built. Fails with "{}: not usable as a file or folder
// name" for the empty name, a name of only dots and blanks (".", ".." and what Windows trims
// to nothing), a name holding "/", "\", ":" (a drive or a stream) or a control character,
// and a device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9, LPT0-LPT9, COM and LPT
// with "¹", "²" or "³"), in any letter case, also followed by blanks or an extension.
Status check_name_as_file_name(std::string_view name);

} // namespace karv
